#pragma once

#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Media/MediaSheetClasses.h"
#include "OrvantaCore/Model/Media.h"

#include <QMutex>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class SlideshowView;

namespace Platform {
class ManagedObjectContext;
}

// The dialog that asks for the slideshow's options and starts it in full
// screen: for the media a caller hands in (one record's), or else for every
// picture of the tree. The options are application-wide settings; the
// sheet writes the missing ones with their defaults when it is made.
class SlideshowConfigurationSheet : public BaseSheet {
    Q_OBJECT
public:
    static inline const QString SecondsToNextObjectKey = QStringLiteral("Slideshow_SecondsToNextObject");
    static inline const QString AnimateKey = QStringLiteral("Slideshow_Animate");
    static inline const QString SortingOrderKey = QStringLiteral("Slideshow_SortingOrder");
    static inline const QString ShowNarrativeReportInDescriptionKey = QStringLiteral("Slideshow_ShowNarrativeReportInDescription");
    static inline const QString UpscaleImagesKey = QStringLiteral("Slideshow_UpscaleImages");
    // Never written by the sheet until the user picks one; read as 0.
    static inline const QString BackgroundKey = QStringLiteral("Slideshow_Background");

    // Use createWithManagedObjectContext.
    explicit SlideshowConfigurationSheet(Platform::ManagedObjectContext* context);
    ~SlideshowConfigurationSheet() override;

    // Writes the missing defaults and builds the sheet.
    static std::shared_ptr<SlideshowConfigurationSheet> createWithManagedObjectContext(Platform::ManagedObjectContext* context);
    // The five defaults written when no value is stored.
    static void writeMissingDefaults();

    Platform::ManagedObjectContext* managedObjectContext() const { return context_.data(); }

    // Set by a caller that shows one record's media; nothing (the default)
    // shows every picture of the tree.
    std::optional<QList<BaseMediaRef>> availableObjects() const;
    void setAvailableObjects(const std::optional<QList<BaseMediaRef>>& objects);
    // The available objects when set, else every picture of the tree
    // (fetched anew on each call).
    QList<BaseMediaRef> mediaPictureObjectsToShow() const;

    // With nothing to show, an alert on the window instead of the sheet.
    void openAsSheetModalForWindow(Platform::Window* window) override;
    // The start button: closes the sheet and starts the slideshow in full
    // screen. Answers the slideshow (owned by its window), or null when
    // there was nothing to show or full screen could not be entered.
    SlideshowView* startSlideshow(QObject* sender = nullptr);

    QString nibName() const override { return QStringLiteral("SlideshowConfigurationSheet"); }
    QString titleForHeader() const override;
    void nibDidLoad() override;
    QSizeF minSheetSize() const override { return QSizeF(420, 300); }

    // The controls (null before the nib loads).
    QDoubleSpinBox* secondsField() const { return secondsField_.data(); }
    QCheckBox* animateCheckBox() const { return animateCheckBox_.data(); }
    QComboBox* sortingOrderPopUp() const { return sortingOrderPopUp_.data(); }
    QCheckBox* narrativeCheckBox() const { return narrativeCheckBox_.data(); }
    QCheckBox* upscaleCheckBox() const { return upscaleCheckBox_.data(); }
    QComboBox* backgroundPopUp() const { return backgroundPopUp_.data(); }
    QPushButton* startButton() const { return startButton_.data(); }
    QPushButton* cancelButton() const { return cancelButton_.data(); }

    static void registerNib();

private:
    QPointer<Platform::ManagedObjectContext> context_;
    mutable QMutex availableObjectsMutex_;
    std::optional<QList<BaseMediaRef>> availableObjects_;
    QPointer<QDoubleSpinBox> secondsField_;
    QPointer<QCheckBox> animateCheckBox_;
    QPointer<QComboBox> sortingOrderPopUp_;
    QPointer<QCheckBox> narrativeCheckBox_;
    QPointer<QCheckBox> upscaleCheckBox_;
    QPointer<QComboBox> backgroundPopUp_;
    QPointer<QPushButton> startButton_;
    QPointer<QPushButton> cancelButton_;
};

// The class object the document's command and the media section find the
// sheet by ("SlideshowConfigurationSheet"): the document opens it for the
// whole tree, the media section for one record's media.
class SlideshowConfigurationSheetClass : public MediaSlideshowSheetClass, public ContextSheetClass {
public:
    SlideshowConfigurationSheetClass();
    std::shared_ptr<BaseSheet> createWithManagedObjectContext(Platform::ManagedObjectContext* context) const override;
    void openForObjects(Platform::ManagedObjectContext* context, const QVariantList& availableObjects,
                        Platform::Window* window) const override;
    // Registers the class object under its name.
    static void registerClass();
};
