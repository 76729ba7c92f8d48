/*
 * Shows a help text in a floating widget that opens from a help button. The button stores the text
 * under a mutex; a click copies it into a new InlineHelpWidget, which sizes a wrapping text field
 * to it and is shown attached to the button. Changing the text later therefore affects the next
 * click, not a widget already open.
 */
#include "Classes/Foundation/InlineHelpWidget.h"

#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/Fonts.h"

#include <QMutexLocker>

using namespace Platform;

// --- InlineHelpWidget ---------------------------------------------------------

InlineHelpWidget::InlineHelpWidget(const QString& helpString, QObject* parent) : BaseFloatingWidget(parent)
{
    // The height is provisional; the measured one replaces it below.
    auto* field = new StaticTextField(QRectF(0, 0, fieldWidth, initialFieldHeight));
    field->setWraps(true);
    field->setBordered(false);
    field->setSelectable(false);
    field->setEditable(false);
    field->setDrawsBackground(false);
    const QFont font = Fonts::systemFontOfSize(fontSize);
    field->setFont(font);
    field->setStringValue(helpString);

    // Measured at a width smaller than the field's by measuringInset, and with the same font as
    // the field, or the wrapped lines would not match the height.
    const double height = VLDrawing_StringDrawingHelper::sizeOfString(
                              helpString, font, QSizeF(fieldWidth - measuringInset, measuringHeightLimit))
                              .height();
    field->setFrame(QRectF(0, 0, fieldWidth, height + extraHeight));
    ownContentView_ = field;
    setContentView(field);
}

// The field is deleted here only if it still exists and has neither a superview nor a Qt parent;
// otherwise its owner would delete it again.
InlineHelpWidget::~InlineHelpWidget()
{
    // Until the first show the field is the widget's alone; afterwards the
    // popover's container owns it.
    if (ownContentView_ && !ownContentView_->superview() && !ownContentView_->parent()) delete ownContentView_.data();
}

// --- InlineHelpWidgetButton -----------------------------------------------------

InlineHelpWidgetButton::InlineHelpWidgetButton(const QRectF& frame, QWidget* parent) : BezelButton(frame, parent)
{
    setTarget(this);
    setAction(QStringLiteral("buttonClicked:"));
    setBezelStyle(BezelStyleHelpButton);
}

InlineHelpWidgetButton::~InlineHelpWidgetButton() = default;

void InlineHelpWidgetButton::awakeFromNib()
{
    // Set again because loading a nib can connect another target or action after the constructor
    // has run.
    setTarget(this);
    setAction(QStringLiteral("buttonClicked:"));
}

void InlineHelpWidgetButton::buttonClicked(QObject* sender)
{
    (void)sender;
    auto* widget = new InlineHelpWidget(helpStringToDisplayInWidget());
    widget->showAttachedToView(this, QSizeF(0, 0), RectEdge::MinX);
    // It lives on while shown.
    widget->release();
}

QString InlineHelpWidgetButton::helpStringToDisplayInWidget() const
{
    // The copy is made while the lock is held, so a reader on another thread gets the old text or
    // the new one, whole.
    QMutexLocker lock(&helpMutex_);
    return helpStringToDisplayInWidget_;
}

void InlineHelpWidgetButton::setHelpStringToDisplayInWidget(const QString& help)
{
    QMutexLocker lock(&helpMutex_);
    helpStringToDisplayInWidget_ = help;
}

#include "moc_InlineHelpWidget.cpp"
