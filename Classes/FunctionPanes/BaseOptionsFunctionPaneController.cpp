/*
 * Gives a pane an options button, the popover it opens, and fonts with attribute maps for drawing
 * text. A click arrives at openOptionsWidget by action string and makes, in order, the options
 * controller, its presenter and one widget, each reused on later clicks. Edited options come back
 * through saveValue and loadValueForKey, which pass them to the pane's key-value storage.
 * Controller, widget and button sit in QPointers, so one destroyed elsewhere reads as null and is
 * made again when next needed. The fonts derive from normalFont, so overriding that method changes
 * them together.
 */
#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"

#include "Classes/FunctionPanes/OptionsPresenter.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Popover.h"

namespace BaseOptionsFunctionPaneControllerFile {

// The same name is written out again in registerOptionsPaneClasses; if the two differ, the lookup
// misses the registered class and the built-in one is used.
const QString kOptionsPresenterClassName = QStringLiteral("OptionsPresenter");

// Used when no class is registered under "OptionsPresenter" (a pane made
// before the application's classes were registered still gets a presenter).
const OptionsPresenterClass& builtInPresenterClass()
{
    static const OptionsPresenterClassOf<OptionsPresenter> presenterClass(kOptionsPresenterClassName, QString());
    return presenterClass;
}

} // namespace BaseOptionsFunctionPaneControllerFile

BaseOptionsFunctionPaneController::BaseOptionsFunctionPaneController(FunctionPaneDescription* description, QObject* parent)
    : BaseFunctionPaneController(description, parent)
{
}

// The widget goes before the options controller, because it shows a view of the presenter that
// lives with that controller.
BaseOptionsFunctionPaneController::~BaseOptionsFunctionPaneController()
{
    if (ExternalViewWidget* widget = optionsWidget_.data()) {
        widget->close();
        delete widget;
    }
    // The button is ours unless a bar still shows it (then the bar deletes it).
    if (ButtonBarButton* button = optionsButton_.data(); button && !button->parent()) delete button;
    // Left to QObject's deletion of children, the controller would outlive this class's members
    // while still having the pane as its saving delegate, so it is torn down and deleted here.
    if (BaseOptionsController* controller = optionsController_.data()) {
        controller->tearDown();
        delete controller;
    }
    resetCachedFontAttributes();
}

QFont BaseOptionsFunctionPaneController::baseFont()
{
    return Platform::Fonts::fontWithName(QStringLiteral("Helvetica"), 10);
}

// --- options controller and popover -------------------------------------

BaseOptionsController* BaseOptionsFunctionPaneController::optionsController()
{
    // optionsObject() runs before the pointer is stored, so an override of it that calls
    // optionsController() would recurse without end.
    if (!optionsController_) {
        auto* controller = new BaseOptionsController(optionsObject(), this);
        optionsController_ = controller;
        controller->setOptionsSavingDelegate(this);
    }
    return optionsController_.data();
}

void BaseOptionsFunctionPaneController::setOptionsController(BaseOptionsController* controller)
{
    if (optionsController_.data() == controller) return;
    BaseOptionsController* previous = optionsController_.data();
    // The new pointer is stored before the old controller is deleted, so code run by that deletion
    // already sees the new one. Passing null just drops the old one, and optionsController() makes
    // a fresh one on its next call.
    optionsController_ = controller;
    if (controller) controller->setParent(this);
    delete previous;
}

const OptionsPresenterClass* BaseOptionsFunctionPaneController::optionsPresenterClass() const
{
    using namespace BaseOptionsFunctionPaneControllerFile;
    if (const auto* registered = Platform::ClassRegistry::shared().classNamed<OptionsPresenterClass>(kOptionsPresenterClassName))
        return registered;
    return &builtInPresenterClass();
}

void BaseOptionsFunctionPaneController::openOptionsWidget(QObject* sender)
{
    Q_UNUSED(sender);
    BaseOptionsController* controller = optionsController();
    if (!controller->optionsPresenter()) {
        const OptionsPresenterClass* presenterClass = optionsPresenterClass();
        if (!presenterClass) presenterClass = &BaseOptionsFunctionPaneControllerFile::builtInPresenterClass();
        // The controller owns the presenter from here.
        controller->setOptionsPresenter(presenterClass->createWithOptionsController(controller, optionsNibName()));
    }
    // A presenter the framework set itself shows no view of ours.
    auto* presenter = qobject_cast<OptionsPresenter*>(controller->optionsPresenter());
    if (!presenter) return;
    Platform::View* view = presenter->optionsView();
    if (!view) return;
    if (!optionsWidget_) optionsWidget_ = new ExternalViewWidget(view, this, this);
    optionsWidget_->showAttachedToView(optionsButton_.data(), QSizeF(-1, -1), Platform::RectEdge::MinY);
}

void BaseOptionsFunctionPaneController::populateBottomButtonBar(ButtonBar* bar)
{
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    if (!bar || optionsNibName().isNull()) return;
    // A button from an earlier populate that the bar has since dropped is
    // replaced; one still alive is shown again.
    if (!optionsButton_) {
        // Made without a parent: until a bar takes it, the destructor is what deletes it. The
        // action is a method name in text, so renaming openOptionsWidget means changing this
        // string too.
        optionsButton_ = new ButtonBarButton(
            Platform::Images::imageNamed(QStringLiteral("PaneOptionsButton")),
            Platform::localizedString(QStringLiteral("_BaseOptionsFunctionPaneController_OptionsButton")),
            Platform::localizedString(QStringLiteral("_BaseOptionsFunctionPaneController_OptionsButtonToolTip")), this,
            QStringLiteral("openOptionsWidget:"));
    }
    bar->addView(optionsButton_.data(), true, int(ButtonBarPositionRight));
}

// --- saving delegate ------------------------------------------------------

void BaseOptionsFunctionPaneController::saveValue(const QVariant& value, const QString& key)
{
    setValueForKey(value, key);
}

QVariant BaseOptionsFunctionPaneController::loadValueForKey(const QString& key)
{
    return valueForKey(key);
}

// --- text helpers ---------------------------------------------------------

QString BaseOptionsFunctionPaneController::createStringWithNumberOfTabs(qint64 n)
{
    // n = 3 gives three tab characters; 0 and -2 give none.
    return n > 0 ? QString(qsizetype(n), QLatin1Char('\t')) : QString(QLatin1String(""));
}

float BaseOptionsFunctionPaneController::relativeFontScaleFactor() const
{
    // The default 10 point font gives 1.0, a 12 point override gives 1.2.
    return float(Platform::Fonts::pointSize(normalFont()) / 10.0);
}

// Needed after anything that changes what normalFont or additionalAttributesForFontAttributes
// answers, since the cached maps do not notice it. The OfSize and WithSize maps are built on each
// call and need no reset.
void BaseOptionsFunctionPaneController::resetCachedFontAttributes()
{
    cachedNormalFontAttributes_.clear();
    cachedBoldFontAttributes_.clear();
    cachedLargerBoldFontAttributes_.clear();
    cachedHeadlineFontAttributes_.clear();
    cachedItalicFontAttributes_.clear();
}

QString BaseOptionsFunctionPaneController::normalFontName() const
{
    const QFont font = normalFont();
    // Any other family is returned bare, so bold or italic in the normal font is not in the name.
    if (font.family() != Platform::Fonts::systemFontFamily()) return font.family();
    const bool bold = Platform::Fonts::isBold(font);
    const bool italic = Platform::Fonts::isItalic(font);
    // Both traits are tested first; otherwise a bold italic font would stop at "Helvetica-Bold".
    if (bold && italic) return QStringLiteral("Helvetica-BoldOblique");
    if (bold) return QStringLiteral("Helvetica-Bold");
    if (italic) return QStringLiteral("Helvetica-Oblique");
    return QStringLiteral("Helvetica");
}

QFont BaseOptionsFunctionPaneController::normalFont() const
{
    // baseFont is static, so a subclass changes the text font by overriding normalFont, not by
    // declaring a baseFont of its own.
    return BaseOptionsFunctionPaneController::baseFont();
}

QFont BaseOptionsFunctionPaneController::normalFontOfSize(qint64 size) const
{
    return Platform::Fonts::convertFont(normalFont(), qreal(size));
}

QFont BaseOptionsFunctionPaneController::boldFont() const
{
    return Platform::Fonts::convertFont(normalFont(), unsigned(Platform::Fonts::BoldFontMask));
}

QFont BaseOptionsFunctionPaneController::boldFontOfSize(qint64 size) const
{
    return Platform::Fonts::convertFont(normalFontOfSize(size), unsigned(Platform::Fonts::BoldFontMask));
}

QFont BaseOptionsFunctionPaneController::italicFont() const
{
    return Platform::Fonts::convertFont(normalFont(), unsigned(Platform::Fonts::ItalicFontMask));
}

QFont BaseOptionsFunctionPaneController::italicFontOfSize(qint64 size) const
{
    const QFont italic = Platform::Fonts::convertFont(normalFontOfSize(size), unsigned(Platform::Fonts::ItalicFontMask));
    // The conversion can come back upright, so the result is tested. The fallback drops the normal
    // font's family, and italicFont() has no such fallback, so the two can differ in family.
    if (Platform::Fonts::isItalic(italic)) return italic;
    return Platform::Fonts::convertFont(Platform::Fonts::fontWithName(QStringLiteral("Helvetica"), qreal(size)),
                                        unsigned(Platform::Fonts::ItalicFontMask));
}

QVariantMap BaseOptionsFunctionPaneController::fontAttributes(const QFont& font) const
{
    QVariantMap attributes = additionalAttributesForFontAttributes();
    // Inserted last, so this font replaces any Font entry the hook put in.
    attributes.insert(Platform::AttributeName::Font, QVariant::fromValue(font));
    return attributes;
}

QVariantMap BaseOptionsFunctionPaneController::normalFontAttributesOfSize(qint64 size) const
{
    return fontAttributes(normalFontOfSize(size));
}

QVariantMap BaseOptionsFunctionPaneController::boldFontAttributesOfSize(qint64 size) const
{
    return fontAttributes(boldFontOfSize(size));
}

QVariantMap BaseOptionsFunctionPaneController::italicFrontAttributesWithSize(qint64 size) const
{
    return fontAttributes(italicFontOfSize(size));
}

QVariantMap BaseOptionsFunctionPaneController::headlineFontAttributes() const
{
    // Empty means not built yet: a built map holds at least the font, so it is never empty. The
    // default font gives a 15 point headline, 10 * 1.5.
    if (cachedHeadlineFontAttributes_.isEmpty()) {
        const QFont bold = boldFont();
        cachedHeadlineFontAttributes_ = fontAttributes(Platform::Fonts::convertFont(bold, Platform::Fonts::pointSize(bold) * 1.5));
    }
    return cachedHeadlineFontAttributes_;
}

QVariantMap BaseOptionsFunctionPaneController::normalFontAttributes() const
{
    if (cachedNormalFontAttributes_.isEmpty()) cachedNormalFontAttributes_ = fontAttributes(normalFont());
    return cachedNormalFontAttributes_;
}

QVariantMap BaseOptionsFunctionPaneController::italicFontAttributes() const
{
    if (cachedItalicFontAttributes_.isEmpty()) cachedItalicFontAttributes_ = fontAttributes(italicFont());
    return cachedItalicFontAttributes_;
}

QVariantMap BaseOptionsFunctionPaneController::boldFontAttributes() const
{
    if (cachedBoldFontAttributes_.isEmpty()) cachedBoldFontAttributes_ = fontAttributes(boldFont());
    return cachedBoldFontAttributes_;
}

QVariantMap BaseOptionsFunctionPaneController::largerBoldFontAttributes() const
{
    if (cachedLargerBoldFontAttributes_.isEmpty()) {
        const QFont bold = boldFont();
        cachedLargerBoldFontAttributes_ = fontAttributes(Platform::Fonts::convertFont(bold, Platform::Fonts::pointSize(bold) * 1.2));
    }
    return cachedLargerBoldFontAttributes_;
}

// --- registration ----------------------------------------------------------

void registerOptionsPaneClasses(Platform::ClassRegistry& registry)
{
    // The second name is the superclass in the registry; OptionsPresenter below has none. Once
    // this has run, optionsPresenterClass finds the registered presenter instead of the built-in
    // one.
    registry.registerClass<BaseFunctionPaneControllerClassOf<BaseOptionsFunctionPaneController>>(
        QStringLiteral("BaseOptionsFunctionPaneController"), QStringLiteral("BaseFunctionPaneController"));
    registry.registerClass<OptionsPresenterClassOf<OptionsPresenter>>(QStringLiteral("OptionsPresenter"), QString());
}

#include "moc_BaseOptionsFunctionPaneController.cpp"
