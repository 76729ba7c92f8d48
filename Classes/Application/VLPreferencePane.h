#pragma once

#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// One page of the preferences window: its view comes from its nib (the pane
// is the nib's owner, the nib connects the outlet "contentView"), loaded once
// when the pane is registered. Subclasses set up their controls after the
// base's loadNib(), refresh them in update() (each time the pane is shown)
// and store pending edits in paneWillBeRemoved() (another pane chosen, or the
// window closing).
//
// Subclasses are registered by name (a Platform::QObjectClass of the
// subclass, superclass "VLPreferencePane") so the window controller can make
// them from the class names of its registration table.
//
// Main thread only.
class VLPreferencePane : public QObject {
    Q_OBJECT
    Q_PROPERTY(Platform::View* contentView READ contentView WRITE setContentView)

public:
    Q_INVOKABLE explicit VLPreferencePane(QObject* parent = nullptr);
    ~VLPreferencePane() override;

    // The nib's file name with its extension ("PreferencePaneGeneral.nib");
    // also the pane's toolbar item identifier.
    QString nibName() const { return nibName_; }
    void setNibName(const QString& name) { nibName_ = name; }
    QString paneName() const { return paneName_; }
    void setPaneName(const QString& name) { paneName_ = name; }
    QImage icon() const { return icon_; }
    void setIcon(const QImage& icon) { icon_ = icon; }

    Platform::View* contentView() const { return contentView_.data(); }
    void setContentView(Platform::View* view) { contentView_ = view; }
    const QList<Platform::QObjectPointer>& topLevelObjects() const { return topLevelObjects_; }

    // Loads the nib once (nothing without a nib name or when loaded already).
    virtual void loadNib();
    virtual void update() {}
    virtual void paneWillBeRemoved() {}

private:
    QString nibName_;
    QString paneName_;
    QImage icon_;
    QPointer<Platform::View> contentView_;
    QList<Platform::QObjectPointer> topLevelObjects_;
    bool nibLoaded_ = false;
};
