#pragma once

#include "Classes/Application/VLPreferencePane.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/PopUpButton.h"
#include "OrvantaCore/Model/EventCatalogue.h"

#include <QPointer>
#include <QString>


// Lets the user give any person or family event type a picture of their own,
// replace or remove it, or go back to the standard icons. The pictures are
// stored as PNG data under "eventInfosV4" ({"eventKey", "icon"} per type),
// the form the event catalogue reads.
//
// Tags of the two pull-downs: the title item -1; a person event type t keeps
// t; a family event type t is -10 - t.
class PreferencePaneEventIcons : public VLPreferencePane {
    Q_OBJECT
    Q_PROPERTY(Platform::PopUpButton* addPopUpButton READ addPopUpButton WRITE setAddPopUpButton)
    Q_PROPERTY(Platform::PopUpButton* replacePopUpButton READ replacePopUpButton WRITE setReplacePopUpButton)
    Q_PROPERTY(Platform::ArrayController* eventInfoArrayController READ eventInfoArrayController WRITE
                   setEventInfoArrayController)

public:
    static inline const QString EventKeyKey = QStringLiteral("eventKey");
    static inline const QString IconKey = QStringLiteral("icon");
    // Pictures are kept no larger than this (in pixels, proportions kept):
    // they are shown as small icons, and the settings file holds them.
    static constexpr int MaximumPictureSize = 128;

    Q_INVOKABLE explicit PreferencePaneEventIcons(QObject* parent = nullptr);
    ~PreferencePaneEventIcons() override;

    Platform::PopUpButton* addPopUpButton() const { return addPopUpButton_.data(); }
    void setAddPopUpButton(Platform::PopUpButton* button) { addPopUpButton_ = button; }
    Platform::PopUpButton* replacePopUpButton() const { return replacePopUpButton_.data(); }
    void setReplacePopUpButton(Platform::PopUpButton* button) { replacePopUpButton_ = button; }
    Platform::ArrayController* eventInfoArrayController() const { return eventInfoArrayController_.data(); }
    void setEventInfoArrayController(Platform::ArrayController* controller);

    // The pull-down tag of an event type, and back (false for the title item
    // or a tag naming no type).
    static qint64 tagForEventType(EventKind kind, qint64 type);
    static bool eventTypeForTag(qint64 tag, EventKind* kind, qint64* type);

    void updateAddEventMenu();
    // The end of a picture choice from pullDown (the button that was used).
    void addPictureDidEnd(Platform::OpenPanel* panel, int returnCode, Platform::PopUpButton* pullDown);
    // Stores image as the picture of the type the pull-down's tag names; false
    // (nothing stored) for a null image or a tag naming no type.
    bool storePicture(const QImage& image, qint64 tag);

    Q_INVOKABLE void add(QObject* sender);
    Q_INVOKABLE void replace(QObject* sender);
    Q_INVOKABLE void remove(QObject* sender);
    Q_INVOKABLE void reset(QObject* sender);
    Q_INVOKABLE void awakeFromNib();

private:
    void choosePicture(QObject* sender, bool limitTypes);
    void reloadEventInfos();

    QPointer<Platform::PopUpButton> addPopUpButton_;
    QPointer<Platform::PopUpButton> replacePopUpButton_;
    QPointer<Platform::ArrayController> eventInfoArrayController_;
};

// The name of an event key of either kind (person keys first), for lists
// that mix both.
QString localizedNameOfAnyEventKey(const QString& eventKey);
