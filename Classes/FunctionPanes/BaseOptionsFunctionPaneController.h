#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "OrvantaCore/Services/BaseOptionsController.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class OptionsPresenter;
class OptionsPresenterClass;

namespace Platform {
class ClassRegistry;
class View;
}

// The base of panes whose output has options the user sets in a popover
// opened from the options button of the bottom bar (charts, reports, ...).
//
// The options belong to the framework's options controller, made on first use
// for the pane's optionsObject with the pane as its saving delegate: an option
// written through the controller is stored on the pane by key-value coding,
// so an option key that is not a property of the pane becomes the pane
// setting "<settings name>_<key>" (see PreferenceSavingPaneController), and
// reading an option answers the stored setting or the pane's default.
//
// A pane names its options nib (optionsNibName); without one it shows no
// options button. The presenter (optionsPresenterClass, OptionsPresenter by
// default) loads that nib on the first opening and lives with the options
// controller; the pane keeps one ExternalViewWidget showing its view.
//
// Text helpers: fonts based on Helvetica 10 and attribute maps for them
// (Platform::AttributeName keys), the five common ones cached.
//
// Ownership: the pane owns the options controller and the widget (both are
// Qt children of the pane); the options button belongs to the bar showing it,
// or to the pane while no bar does. Main thread only.
class BaseOptionsFunctionPaneController : public BaseFunctionPaneController, public OptionsSavingDelegateProtocol {
    Q_OBJECT
public:
    explicit BaseOptionsFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseOptionsFunctionPaneController() override;

    // --- class operation: Helvetica at 10 points.
    static QFont baseFont();

    // --- the options popover
    // Makes the presenter when the options controller has none, loads its
    // view and shows it in the pane's widget attached to the options button
    // (edge: bottom). Nothing opens when there is no options view.
    Q_INVOKABLE virtual void openOptionsWidget(QObject* sender);
    // The superclass's, then the options button at the right when the pane
    // names an options nib.
    void populateBottomButtonBar(ButtonBar* bar) override;

    // --- text helpers
    // n tab characters; empty for n <= 0.
    static QString createStringWithNumberOfTabs(qint64 n);
    // The normal font's point size divided by 10.
    virtual float relativeFontScaleFactor() const;
    // Clears the five cached attribute maps.
    void resetCachedFontAttributes();
    // A name fontWithName takes back: "Helvetica" (with "-Bold", "-Oblique",
    // "-BoldOblique") for the family that stands for it, else the family.
    virtual QString normalFontName() const;
    virtual QFont normalFont() const;
    virtual QFont normalFontOfSize(qint64 size) const;
    virtual QFont boldFont() const;
    virtual QFont boldFontOfSize(qint64 size) const;
    virtual QFont italicFont() const;
    // normalFontOfSize made italic; Helvetica of the size made italic when
    // the normal font has no italic.
    virtual QFont italicFontOfSize(qint64 size) const;
    // Made anew on each call: additionalAttributesForFontAttributes with the
    // font set.
    QVariantMap normalFontAttributesOfSize(qint64 size) const;
    QVariantMap boldFontAttributesOfSize(qint64 size) const;
    QVariantMap italicFrontAttributesWithSize(qint64 size) const;
    // Cached until resetCachedFontAttributes.
    QVariantMap headlineFontAttributes() const;      // bold at 1.5 times its size
    QVariantMap normalFontAttributes() const;
    QVariantMap italicFontAttributes() const;
    QVariantMap boldFontAttributes() const;
    QVariantMap largerBoldFontAttributes() const;    // bold at 1.2 times its size
    // Hook: attributes every font attribute map starts from; empty here.
    virtual QVariantMap additionalAttributesForFontAttributes() const { return QVariantMap(); }

    // --- saving delegate of the options controller
    // Stores the value on the pane by key-value coding (ordinary option keys
    // become pane settings).
    void saveValue(const QVariant& value, const QString& key) override;
    // The pane's value for the key: the setting, else the pane's default.
    QVariant loadValueForKey(const QString& key) override;
    // Hook: an option changed; nothing here.
    void optionsDidChange() override {}

    // --- hooks
    virtual Platform::View* mainContentView() const { return nullptr; }
    // The object whose options are edited (a generator); none here.
    virtual QVariant optionsObject() const { return QVariant(); }
    // The options nib; null here: no options, no options button.
    virtual QString optionsNibName() const { return QString(); }
    // The class object that makes the presenter: the class registered as
    // "OptionsPresenter" (OptionsPresenter itself when nothing is registered
    // under that name). Subclasses answer the class object of a presenter
    // subclass (OptionsPresenterClassOf<T>); null is taken as OptionsPresenter.
    virtual const OptionsPresenterClass* optionsPresenterClass() const;

    // --- fields
    // Made on first use for optionsObject, with the pane as saving delegate.
    BaseOptionsController* optionsController();
    // Takes ownership; the previous controller is deleted when it changes.
    void setOptionsController(BaseOptionsController* controller);
    ExternalViewWidget* optionsWidget() const { return optionsWidget_.data(); }
    ButtonBarButton* optionsButton() const { return optionsButton_.data(); }

private:
    QVariantMap fontAttributes(const QFont& font) const;

    mutable QVariantMap cachedNormalFontAttributes_;
    mutable QVariantMap cachedBoldFontAttributes_;
    mutable QVariantMap cachedLargerBoldFontAttributes_;
    mutable QVariantMap cachedHeadlineFontAttributes_;
    mutable QVariantMap cachedItalicFontAttributes_;
    QPointer<ExternalViewWidget> optionsWidget_;
    QPointer<BaseOptionsController> optionsController_;
    QPointer<ButtonBarButton> optionsButton_;
};

// Registers "BaseOptionsFunctionPaneController" (a pane class under
// "BaseFunctionPaneController") and "OptionsPresenter".
void registerOptionsPaneClasses(Platform::ClassRegistry& registry);
