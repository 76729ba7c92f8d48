#pragma once

#include "Classes/FunctionPanes/OptionsPresenter.h"

#include <QPointer>
#include <QString>

namespace Platform {
class Button;
class ClassRegistry;
}

// The options popover of the maps chart: the slideshow's year step and step
// delay and the eight display and slideshow switches, each bound to the
// pane setting of the same key. It carries no chart header settings. The
// switch for the user's own position can only be used while the system's
// location services are on (its setting keeps its value otherwise).
class MapsDiagramOptionsPresenter : public OptionsPresenter {
    Q_OBJECT
    Q_PROPERTY(Platform::Button* showUserLocationButton READ showUserLocationButton WRITE setShowUserLocationButton)
public:
    static inline const QString ClassName = QStringLiteral("MapsDiagramOptionsPresenter");
    static inline const QString NibName = QStringLiteral("MapsDiagramOptionsPresenter.nib");
    // The string table of the popover's texts.
    static inline const QString Table = QStringLiteral("MapsDiagramOptionsPresenter");

    MapsDiagramOptionsPresenter(BaseOptionsController* optionsController, const QString& nibName, QObject* parent = nullptr);
    ~MapsDiagramOptionsPresenter() override;

    // Registers the presenter class and its nib (idempotent).
    static void registerClasses(Platform::ClassRegistry& registry);

    void nibDidLoad() override;
    bool canShowHeader() const { return false; }

    Platform::Button* showUserLocationButton() const { return showUserLocationButton_.data(); }
    void setShowUserLocationButton(Platform::Button* button) { showUserLocationButton_ = button; }

private:
    QPointer<Platform::Button> showUserLocationButton_;
};
