/*
 * Builds an alert popover whose height follows its message, its rows of buttons and an optional
 * list of options. Callers add texts, buttons and options first; showing then measures the message
 * and sizes the content view before the popover opens. A click on a button or an option records
 * its tag and then commits, so the commit action can read the choice from the alert. The list of
 * taken widths per row both places new buttons and tells the layout how many rows to leave room
 * for.
 */
#include "Classes/Foundation/AlertBoxWidget.h"

#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Fonts.h"

#include <cmath>

using namespace Platform;

AlertBoxWidget::AlertBoxWidget(int width, QObject* parent) : BaseFloatingWidget(parent)
{
    auto* content = new View(QRectF(0, 0, width, initialContentHeight));
    content->setAutoresizesSubviews(true);
    content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    ownContentView_ = content;
    setContentView(content);
}

AlertBoxWidget::~AlertBoxWidget()
{
    // Until the first show the content view is the alert's alone; afterwards
    // the popover's container owns it.
    if (ownContentView_ && !ownContentView_->superview() && !ownContentView_->parent()) delete ownContentView_.data();
}

// --- Options -----------------------------------------------------------------

void AlertBoxWidget::setShowsOptionsWidget(bool shows)
{
    if (shows) {
        if (optionsTableView_) return;
        auto* list = new OptionsTableView();
        list->initWithSuperview(contentView());
        list->setDelegate(this);
        // A list whose nib failed was not added: it is ours to drop.
        if (!list->superview()) {
            delete list;
            return;
        }
        optionsTableView_ = list;
    } else if (optionsTableView_) {
        OptionsTableView* list = optionsTableView_.data();
        // The member is cleared first, so optionsTableView() already answers null while the list
        // is being taken out.
        optionsTableView_.clear();
        list->removeFromSuperview();
        delete list;
    }
}

void AlertBoxWidget::didSelectOptionWithTag(int tag, const QVariant& userInfo)
{
    // Both values are stored before the commit, whose action reads them. lastButtonClickedTag_ is
    // left alone, and the alert itself is passed on here, where a button click passes the button.
    lastClickedUserInfoInOptionTableView_ = userInfo;
    lastClickedTagInOptionTableView_ = tag;
    commit(this);
}

// --- Buttons -----------------------------------------------------------------

void AlertBoxWidget::buttonClicked(QObject* button)
{
    if (auto* bezel = qobject_cast<BezelButton*>(button)) lastButtonClickedTag_ = int(bezel->tag());
    commit(button);
}

void AlertBoxWidget::setUserData(const QVariant& object, int tag)
{
    const QString key = QString::number(tag);
    // A null or invalid value removes the entry, so userDataForTag() answers an invalid variant
    // both for a cleared tag and for one never set.
    if (object.isNull() || !object.isValid())
        tagUserDatas_.remove(key);
    else
        tagUserDatas_.insert(key, object);
}

QVariant AlertBoxWidget::userDataForTag(int tag) const
{
    return tagUserDatas_.value(QString::number(tag));
}

BezelButton* AlertBoxWidget::addButtonWithTitle(const QString& title, int tag, int row)
{
    // A negative row counts as row 0. The list is padded with zeros up to the row, so a first
    // button in row 2 leaves three entries and layoutContent() reserves three rows.
    if (row < 0) row = 0;
    while (lastButtonLeftPositions_.size() <= row) lastButtonLeftPositions_.append(0);
    const int taken = lastButtonLeftPositions_.at(row);

    // The frame starts at the button height because fittingSize() keeps a height above zero; from
    // a zero height it would take the bezel style's 18.
    auto* button = new BezelButton(QRectF(0, 0, 0, buttonHeight));
    button->setBezelStyle(BezelButton::BezelStyleRoundRect);
    button->setFont(Fonts::systemFontOfSize(buttonFontSize));
    button->setAlignment(Qt::AlignLeft);
    button->setAutoresizingMask(ViewMinXMargin | ViewMaxYMargin);
    button->setTitle(title);
    button->setTarget(this);
    button->setAction(QStringLiteral("buttonClicked:"));
    button->setTag(tag);
    button->sizeToFit();

    View* content = contentView();
    const double width = button->frame().width();
    const double contentWidth = content ? content->frame().width() : 0;
    // Buttons fill a row from the right edge leftwards. In a 200-point alert a 60-point button
    // gets x = 140 and the row's entry becomes 65; a 40-point one added next gets x = 200 - 40 -
    // 65 = 95 and ends at 135, 5 points short of the first.
    button->setFrame(QRectF(contentWidth - width - taken, row * buttonRowSpacing, width, buttonHeight));
    lastButtonLeftPositions_[row] = int(std::trunc(taken + width + buttonGap));
    if (content) content->addSubview(button);
    return button;
}

// --- Texts -------------------------------------------------------------------

void AlertBoxWidget::setAlertTextHeadline(const QString& headline)
{
    if (!headlineTextField_) {
        View* content = contentView();
        const double width = content ? content->frame().width() : 0;
        // 172 is the initial content height of 200 less the headline's 28; the flexible bottom
        // margin keeps the field at the top when the height changes.
        auto* field = new StaticTextField(QRectF(0, 172, width, headlineHeight));
        field->setFont(Fonts::boldSystemFontOfSize(headlineFontSize));
        field->setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
        field->setEditable(false);
        field->setBordered(false);
        field->setDrawsBackground(false);
        if (content) content->addSubview(field);
        headlineTextField_ = field;
    }
    headlineTextField_->setStringValue(headline);
}

void AlertBoxWidget::setAlertTextString(const QString& message)
{
    if (!textField_) {
        View* content = contentView();
        const double width = content ? content->frame().width() : 0;
        auto* field = new StaticTextField(QRectF(0, messageBottom, width, 152));
        field->setFont(Fonts::systemFontOfSize(messageFontSize));
        field->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        field->setEditable(false);
        field->setBordered(false);
        field->setDrawsBackground(false);
        if (content) content->addSubview(field);
        textField_ = field;
    }
    textField_->setStringValue(message);
}

// --- Showing -----------------------------------------------------------------

void AlertBoxWidget::layoutContent()
{
    View* content = contentView();
    if (!content) return;
    const double width = content->frame().width();

    // A later showing starts again from the message's frame without the
    // room made for the options.
    if (messageMadeRoomForOptions_ && textField_) {
        QRectF frame = textField_->frame();
        frame.setY(frame.y() - optionsHeight);   // the top stays, the bottom comes back down
        textField_->setFrame(frame);
    }
    messageMadeRoomForOptions_ = false;

    int textHeight = 0;
    if (textField_) {
        // The font has to match the one setAlertTextString() gives the field, or the measured
        // height would not fit the drawn text.
        const QVariantMap attributes{{AttributeName::Font, QVariant::fromValue(Fonts::systemFontOfSize(messageFontSize))}};
        textHeight = int(std::trunc(NSStringAdditions::heightOfStringWhenDrawingWithWidth(
            textField_->stringValue(), double(float(width)), attributes)));
    }
    const int rows = int(lastButtonLeftPositions_.size());
    // With a text 30 high and one row of buttons this is 30 + 24 + 40 = 94, and 244 with the
    // options.
    double height = textHeight + buttonRowSpacing * rows + contentExtraHeight;
    if (optionsTableView_) height += optionsHeight;

    // The subviews follow their masks: the headline stays at the top, the
    // message stretches, the buttons stay at the bottom right.
    content->setFrame(QRectF(content->frame().topLeft(), QSizeF(width, height)));

    if (optionsTableView_) {
        // The list sits above the buttons; the message gives up its lower
        // part to it, so its text (drawn from the top) stays below the headline.
        if (textField_) {
            // In that example the message reaches from 28 to 224 after the first resize; its
            // bottom moves up to 178, just above the list, which covers 24 to 174.
            QRectF frame = textField_->frame();
            frame.setY(frame.y() + optionsHeight);   // the top stays, the bottom moves up
            textField_->setFrame(frame);
            messageMadeRoomForOptions_ = true;
        }
        optionsTableView_->setFrame(QRectF(0, buttonRowSpacing * rows, width, optionsHeight));
    }
    // Shown before: the popover follows the new size.
    if (containerView()) resizeToSize(content->frame().size());
}

void AlertBoxWidget::showWithRect(const QRectF& rect, View* ofView, RectEdge preferredEdge)
{
    // An alert that is already open is passed on without a new layout.
    if (!isOpen()) layoutContent();
    BaseFloatingWidget::showWithRect(rect, ofView, preferredEdge);
}

#include "moc_AlertBoxWidget.cpp"
