#pragma once

#include "Classes/EditSheet/BaseEditSheetListControl.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/PopUpButton.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class DateCheckTextField;
class BaseEditSheetContentSubView;

namespace Platform {
class Button;
class Menu;
class MultiLineTextField;
class TrackingArea;
} // namespace Platform

// The general cells of a list section. Each builds its inner control in
// rectForContent (resizing with the cell), takes the list's value at every
// reload through setValue and reports the user's edits through its row
// (controlValueDidChange), after which the list stores value().
//
// Values: text cells take and answer strings, the pop-up an integer (the tag
// of its selected item), the check box a boolean, the image cell a QImage,
// the label a string or a map with "label" (string) and "icon" (QImage).
// A value of another kind shows as empty; nothing here ever throws it away
// from the model.
//
// Whatever the user is typing is never replaced by a reload: the one-line
// text and date cells ignore values while their field is being edited, and
// the multi-line cell stores every keystroke at once, so the reload that
// follows finds its own text.

namespace EditSheetListControlsSupport {
// The list section of a cell's row (for other widgets the nearest section
// above them); null outside one.
BaseEditSheetContentSubView* sectionOfControl(const QWidget* control);
// Asks the sheet's page to scroll control into view; nothing outside a page.
void scrollControlToVisible(QWidget* control);
} // namespace EditSheetListControlsSupport

// A one-line editable text that wraps long text over more lines: a borderless
// field drawing its white background. An edit is reported when editing ends
// (Return, Tab, the focus leaving) and the text differs from the last value:
// a non-empty text equal to latestValue, or an empty text without
// latestValue, reports nothing; so emptying a field the list gave a value
// reports once (the list then stores an empty string) and ending the edit of
// an empty field again reports nothing.
class EditSheetListTextFieldControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit EditSheetListTextFieldControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListTextFieldControl() override;

    Platform::MultiLineTextField* textField() const { return textField_; }
    // The last value given or reported; invalid for none.
    QVariant latestValue() const { return latestValue_; }

    // The field's action (at every end of editing).
    Q_INVOKABLE void textChanged(QObject* sender);
    // The pane window gave the field the focus: scroll the cell into view.
    void didBecomeFirstResponderNotification();

    // The text's height in the field's font within (width − 12, 1000), + 8.
    qint64 minimumRequiredHeightForWidth(qint64 width) const override;
    // The field's text; an empty string when empty.
    QVariant value() const override;
    // Ignored while the field is being edited; otherwise kept as latestValue
    // and shown (none shows an empty text).
    void setValue(const QVariant& value) override;
    QWidget* keyView() const override;
    // Whether the field has the focus or an edit in progress.
    bool isBeingEdited() const;

private:
    Platform::MultiLineTextField* textField_ = nullptr;
    QVariant latestValue_;
};

// A multi-line editable text: every change while typing is reported at once
// (and the section asked to relayout, as the row's height follows the lines);
// Return inserts a line break instead of ending the edit.
class EditSheetListTextControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit EditSheetListTextControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListTextControl() override;

    Platform::MultiLineTextField* textField() const { return textField_; }

    // Field delegate.
    Q_INVOKABLE void controlTextDidChange(QObject* control);
    Q_INVOKABLE bool doCommandBySelector(QObject* control, const QString& selector);

    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);

    QWidget* keyView() const override;
    QVariant value() const override;
    // Replaces the text only when it differs from the shown one, so the
    // insertion point stays where it is after a keystroke's own reload.
    void setValue(const QVariant& value) override;
    // The height the field needs for its text within (width, 10000), + 10.
    qint64 minimumRequiredHeightForWidth(qint64 width) const override;

private:
    Platform::MultiLineTextField* textField_ = nullptr;
};

// The pop-up of EditSheetListPopUpMenuControl. The platform pop-up has no
// separate cell; this subclass is that cell: it draws the selected item's
// icon and title borderless, at imageRectForBounds and titleRectForBounds.
class EditSheetListPopUpMenuControlCell : public Platform::PopUpButton {
    Q_OBJECT
public:
    explicit EditSheetListPopUpMenuControlCell(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    // Where a plain pop-up puts the icon (16 × 16, 3 points in, centred
    // vertically) and the title (8 points in, one line centred vertically,
    // the arrows' 18 points kept free).
    QRectF platformImageRectForBounds(const QRectF& bounds) const;
    QRectF platformTitleRectForBounds(const QRectF& bounds) const;
    // The platform's image rect at x 0, one point higher.
    QRectF imageRectForBounds(const QRectF& bounds) const;
    // The platform's title rect at x 23 with an icon (2 without), one point
    // higher and taller, 2 points narrower (14 with an icon).
    QRectF titleRectForBounds(const QRectF& bounds) const;
    // Whether the selected item has an icon to show.
    bool showsImage() const;

    Platform::LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(Platform::LineBreakMode mode);

    void drawRect(const QRectF& dirtyRect) override;

private:
    Platform::LineBreakMode lineBreakMode_ = Platform::LineBreakMode::TruncatingTail;
};

// A pop-up menu; its value is the tag of the selected item. The list sets
// the menu when it configures the cell.
class EditSheetListPopUpMenuControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit EditSheetListPopUpMenuControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListPopUpMenuControl() override;

    EditSheetListPopUpMenuControlCell* popUpButton() const { return popUpButton_; }
    // The pop-up's action: an item was chosen.
    Q_INVOKABLE void valueChanged(QObject* sender);

    Platform::LineBreakMode lineBreakMode() const;
    void setLineBreakMode(Platform::LineBreakMode mode);
    Platform::Menu* menu() const;
    void setMenu(Platform::Menu* menu);

    // The bounds inset by 4 horizontally and 2 vertically.
    QRectF rectForContent() const;
    // The selected item's tag; invalid without a selection.
    QVariant value() const override;
    // Selects the item whose tag is the value's integer.
    void setValue(const QVariant& value) override;

private:
    EditSheetListPopUpMenuControlCell* popUpButton_ = nullptr;
};

// A read-only image drawn aspect-fitted at the top of the content rect. A
// click goes to target/action (with the cell) when both are set and the
// target answers the action; otherwise on to the row.
class EditSheetListImageControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit EditSheetListImageControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListImageControl() override;

    QVariant value() const override;
    // Keeps the image (anything else: none) and redisplays.
    void setValue(const QVariant& value) override;
    QImage image() const { return image_; }
    // Where drawRect puts the image (bounds space); empty without one.
    QRectF imageRect() const;

    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }

    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

private:
    QImage image_;
    QPointer<QObject> target_;
    QString action_;
    bool swallowMouseUp_ = false;
};

// A check box; its value is a boolean.
class EditSheetListCheckboxControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit EditSheetListCheckboxControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListCheckboxControl() override;

    Platform::Button* button() const { return button_; }
    // The button's action.
    Q_INVOKABLE void buttonChanged(QObject* sender);
    // Whether the state is not off.
    QVariant value() const override;
    // The state becomes the value's integer.
    void setValue(const QVariant& value) override;

private:
    Platform::Button* button_ = nullptr;
};

// An editable date text: a date-checking field with its calendar button,
// reporting as the one-line text cell does (and when a date is picked). A
// text that is no date is stored as typed and shows the alert icon once
// editing ends. The calendar button is invisible until the pointer is over
// the cell and fades out when it leaves.
class EditSheetListDateControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit EditSheetListDateControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListDateControl() override;

    DateCheckTextField* textField() const { return textField_; }
    QVariant latestValue() const { return latestValue_; }

    void didBecomeFirstResponderNotification();
    void updateTrackingAreas() override;
    // The field's action (end of editing, a picked date).
    Q_INVOKABLE void textChanged(QObject* sender);
    QVariant value() const override;
    void setValue(const QVariant& value) override;
    QWidget* keyView() const override;
    // The text's height within (width − 30, 1000), + 8.
    qint64 minimumRequiredHeightForWidth(qint64 width) const override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;
    bool isBeingEdited() const;

protected:
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    void placeTextField();

    DateCheckTextField* textField_ = nullptr;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
    QVariant latestValue_;
};

// The text of EditSheetListLabelControl: a borderless, white, read-only
// label that takes no focus and lets clicks through to the cell. One line
// cut in the middle unless the line-break mode wraps.
class EditSheetListLabelControlTextField : public Platform::View {
    Q_OBJECT
public:
    explicit EditSheetListLabelControlTextField(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    QString stringValue() const { return string_; }
    void setStringValue(const QString& string);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    Platform::LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(Platform::LineBreakMode mode);
    // The size the text needs within bounds: wrapped to its width when the
    // mode wraps, else one line; the height is not limited by bounds'.
    QSizeF cellSizeForBounds(const QRectF& bounds) const;
    // cellSizeForBounds(...).height() for a width, without measuring what
    // only the width needs.
    qreal cellHeightForWidth(qreal width) const;
    // The text as drawn (one line cut in the middle when it does not fit).
    QString shownString() const;

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;

private:
    bool wraps() const;
    QString string_;
    QFont font_;
    QColor textColor_;
    Platform::LineBreakMode lineBreakMode_ = Platform::LineBreakMode::TruncatingMiddle;
};

// A read-only label with an optional 16 × 16 icon before it. value() is
// always none; clicks go to target/action as on the image cell.
class EditSheetListLabelControl : public BaseEditSheetListControl {
    Q_OBJECT
public:
    explicit EditSheetListLabelControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~EditSheetListLabelControl() override;

    EditSheetListLabelControlTextField* label() const { return label_; }

    Platform::LineBreakMode lineBreakMode() const;
    void setLineBreakMode(Platform::LineBreakMode mode);
    // Light grey text and the icon at 30 % (rows for objects not made yet),
    // or black text and the icon at full opacity.
    void setHasPlaceholderColoring(bool on);
    void setLabelFontSize(double pointSize);
    // When on, a new text asks the section to relayout (the row's height may
    // follow the text).
    void setIsMultilineAware(bool on) { isMultilineAware_ = on; }
    bool isMultilineAware() const { return isMultilineAware_; }
    // Nothing when the text equals the shown one.
    void setLabelString(const QString& string);
    QString labelString() const;
    // Keeps the icon and gives the label the content rect, 20 points in from
    // the left with an icon.
    void setIcon(const QImage& icon);
    QImage icon() const { return icon_; }
    float iconOpacity() const { return iconOpacity_; }
    // Where drawRect puts the icon box (bounds space); empty without an icon.
    QRectF iconRect() const;

    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }

    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;
    QVariant value() const override { return QVariant(); }
    // A string: no icon, the string as label. A map: its "icon" and "label".
    // Anything else: no icon, an empty label.
    void setValue(const QVariant& value) override;
    // The height the label needs within (width − 8, 1000), or (width − 28,
    // 1000) with an icon, + 8.
    qint64 minimumRequiredHeightForWidth(qint64 width) const override;

protected:
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    void placeLabel();

    EditSheetListLabelControlTextField* label_ = nullptr;
    QImage icon_;
    float iconOpacity_ = 1.0f;
    bool isMultilineAware_ = false;
    QPointer<QObject> target_;
    QString action_;
};
