#pragma once

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Platform/UI/MultiLineTextField.h"

#include <QPointer>
#include <QString>
#include <QVariant>

// The text field of the free-text section: a borderless multi-line field
// that tells its delegate when it is about to take the keyboard focus, before
// it takes it — as `didBecomeFirstResponder(QObject* field)`, an optional
// Q_INVOKABLE of the delegate. The focus reaches the field itself until its
// editor exists and the editor from then on; both count (the delegate may
// hear it twice for one focus change and must not mind). When the focus
// leaves the field without an edit having begun (so no end of editing is
// announced), the delegate hears `didResignFirstResponder(QObject* field)`;
// a context menu or another window taking the focus is no leaving.
class SharedEditSheetContentSubView_TextContentView_TextField : public Platform::MultiLineTextField {
    Q_OBJECT
public:
    explicit SharedEditSheetContentSubView_TextContentView_TextField(const QRectF& frame = QRectF(),
                                                                     QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tellDelegateOfFocus();
};

// A free-text section bound to one text key of the sheet's root object (any
// object with key-value coding), growing with its text.
//
// The key is the sheet delegate's answer to the optional
// `QString keyForTextInTextObject()` when it has one (the to-do pane answers
// "note"), else "text". The field shows the key's value as it was when the
// section was built; later changes made elsewhere show only after a rebuild.
// Every keystroke writes the whole text to the object, reports the section's
// new height and scrolls the section into view. Return inserts a line break
// instead of ending the edit.
//
// While the text is empty and the field is not being edited, the section
// shows its placeholder text instead and is only as tall as that text needs;
// the field then draws no background, so the placeholder shows through. Main
// thread only.
class SharedEditSheetContentSubView_TextContentView : public BaseEditSheetTitledContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("SharedEditSheetContentSubViews");
    static inline const QString DefaultTextKey = QStringLiteral("text");

    SharedEditSheetContentSubView_TextContentView();
    ~SharedEditSheetContentSubView_TextContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    // The root object as the page gave it (invalid without one).
    QVariant objectForText() const { return objectForText_; }
    SharedEditSheetContentSubView_TextContentView_TextField* textField() const { return textField_.data(); }
    // The key edited: the delegate's answer when it gives a non-empty one, else "text".
    QString keyForText() const;

    // Non-empty field text: no placeholder text, the field draws its
    // background; empty: the placeholder text and a field without background.
    void updatePlaceholder();

    // --- Field delegate ----------------------------------------------------------
    Q_INVOKABLE void didBecomeFirstResponder(QObject* field);
    // Left without an edit: the placeholder comes back for an empty text.
    Q_INVOKABLE void didResignFirstResponder(QObject* field);
    Q_INVOKABLE void controlTextDidBeginEditing(QObject* field);
    Q_INVOKABLE void controlTextDidEndEditing(QObject* field);
    Q_INVOKABLE void controlTextDidChange(QObject* field);
    // "insertNewline:" inserts a line break and is handled; other commands are the field's.
    Q_INVOKABLE bool doCommandBySelector(QObject* control, QString selector);

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    void buildContentViews() override;
    // The titled height (with the placeholder text while it shows), plus the
    // field's height for the content width unless the placeholder shows.
    qint64 requiredHeightForWidth(qint64 width) const override;
    void layoutContentViews() override;

private:
    void removePlaceholder();

    QVariant objectForText_;
    QPointer<SharedEditSheetContentSubView_TextContentView_TextField> textField_;
};
