/*
 * Builds a popover's column of buttons by growing one flipped content view downwards. The
 * content's height doubles as the layout cursor: a new button or gap starts at the current bottom
 * edge and moves that edge down, so the order of calls is the order on screen. The popover does
 * not follow these changes by itself; showWithRect hands it the content's size just before it
 * opens again.
 */
#include "Classes/Foundation/ButtonsOptionsWidget.h"

#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/NibLoadingView.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/StringDrawing.h"

#include <algorithm>
#include <cmath>

using namespace Platform;

ButtonsOptionsWidget::ButtonsOptionsWidget(QObject* parent) : BaseFloatingWidget(parent)
{
    auto* content = new FlippedNSView(QRectF(0, 0, initialWidth, 0));
    content->setAutoresizesSubviews(true);
    ownContentView_ = content;
    setContentView(content);
}

ButtonsOptionsWidget::~ButtonsOptionsWidget()
{
    // Until the first show the content view is the widget's alone; afterwards
    // the popover's container owns it.
    if (ownContentView_ && !ownContentView_->superview() && !ownContentView_->parent()) delete ownContentView_.data();
}

void ButtonsOptionsWidget::insertSpacing(int spacing)
{
    View* content = contentView();
    if (!content) return;
    content->setFrameSize(QSizeF(content->frame().width(), content->frame().height() + spacing));
}

BezelButton* ButtonsOptionsWidget::addButtonWithTitle(const QString& title, const QImage& icon, QObject* target,
                                                      const QString& action)
{
    View* content = contentView();
    if (!content) return nullptr;
    const QRectF frame = content->frame();

    // With a spacing of 2 and a height of 28, the first button in new content sits at y 2 and
    // leaves the content 30 high; the second sits at y 32 and leaves it 60 high.
    auto* button = new BezelButton(QRectF(0, frame.height() + buttonSpacing, frame.width(), buttonHeight));
    button->setBezelStyle(BezelButton::BezelStyleTexturedSquare);
    button->setTitle(title);
    button->setImage(icon);
    button->setImagePosition(BezelButton::ImageLeft);
    button->setFont(Fonts::systemFontOfSize(titleFontSize));
    button->setAlignment(Qt::AlignLeft);
    button->setAutoresizingMask(ViewWidthSizable);
    button->setImageScaling(BezelButton::ImageScaleProportionallyDown);
    button->setTarget(target);
    button->setAction(action);
    content->addSubview(button);

    const QVariantMap attributes{{AttributeName::Font, QVariant::fromValue(Fonts::systemFontOfSize(measuringFontSize))}};
    // A title measuring 80.6 points needs 144.6, cut to 144, so content 50 wide grows to 144. A
    // shorter title added later keeps the 144, because the larger width wins.
    const double needed = std::trunc(StringDrawing::sizeWithAttributes(title, attributes).width() + extraWidth);
    const double width = std::max(std::trunc(frame.width()), needed);
    // The buttons are width-sizable: they follow the content as it widens.
    content->setFrame(QRectF(frame.x(), frame.y(), width, frame.height() + buttonHeight + buttonSpacing));
    return button;
}

void ButtonsOptionsWidget::removeAllButtons()
{
    View* content = contentView();
    if (!content) return;
    // Walks a copy of the list, because removing a view changes the content's own list.
    const QList<View*> subviews = content->subviews();
    for (View* view : subviews) {
        view->removeFromSuperview();
        delete view;
    }
}

void ButtonsOptionsWidget::showWithRect(const QRectF& rect, View* ofView, RectEdge preferredEdge)
{
    if (!isOpen() && containerView() && contentView()) resizeToSize(contentView()->frame().size());
    BaseFloatingWidget::showWithRect(rect, ofView, preferredEdge);
}

#include "moc_ButtonsOptionsWidget.cpp"
