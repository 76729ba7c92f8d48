#pragma once

#include "Platform/UI/Nib.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

class ExternalViewWidget;
class NSBeginEndSlider;

namespace Platform {
class Button;
class ColorWell;
class ImageView;
class PopUpButton;
class View;
}

// The four appearance popovers of a report pane (style, pagination, language,
// page background): their nibs' outlets and top-level objects, and the
// pictures the pane keeps for them (the two title emblems and the
// watermark). Each nib is loaded once, with the pane as owner, and its
// controls keep their state between openings; they are filled when the nib
// is loaded and then changed by the user.
//
// Sliders are whole numbers: a float setting shows as hundredths.
struct BaseReportFunctionPaneControllerPopovers {
    static inline const QString StylesNibName = QStringLiteral("BaseReportFunctionPaneControllerStyles");
    static inline const QString PaginationNibName = QStringLiteral("BaseReportFunctionPaneControllerPagination");
    static inline const QString LanguageNibName = QStringLiteral("BaseReportFunctionPaneControllerLanguage");
    static inline const QString PageBackgroundNibName = QStringLiteral("BaseReportFunctionPaneControllerPageBackground");
    static constexpr int SliderStepsPerUnit = 100;

    // One item of a menu whose tags are the page-background renderer's values.
    struct TaggedItem {
        int tag;
        const char* titleKey; // in the table BaseReportAndDiagramPanes
    };
    // Border kinds, watermark positions and page-number alignments, in menu order.
    static const QList<TaggedItem>& borderItems();
    static const QList<TaggedItem>& watermarkPositionItems();
    static const QList<TaggedItem>& pageNumberAlignmentItems();
    // The slider ranges, in steps (SliderStepsPerUnit to one).
    struct SliderRange {
        int minimum, maximum;
    };
    static constexpr SliderRange FontScalingRange{50, 200};
    static constexpr SliderRange OpacityRange{0, 100};
    static constexpr SliderRange WatermarkSizeRange{5, 100};

    // Registers the four nibs (idempotent).
    static void registerNibs();

    // A picture kept with the preference data it was read from, so that it
    // is decoded once and not for each regeneration.
    struct KeptImage {
        QByteArray data;
        QImage image;
        bool read = false;
    };

    ~BaseReportFunctionPaneControllerPopovers();

    // --- style
    QPointer<Platform::View> styleContentView;
    QPointer<Platform::PopUpButton> stylePopupButton;
    QPointer<Platform::Button> useTextualStyleButton;
    QPointer<Platform::ImageView> styleLeftEmblemImageView;
    QPointer<Platform::ImageView> styleRightEmblemImageView;
    QPointer<Platform::Button> styleSelectLeftEmblemButton;
    QPointer<Platform::Button> styleSelectRightEmblemButton;
    QPointer<Platform::Button> styleRemoveLeftEmblemButton;
    QPointer<Platform::Button> styleRemoveRightEmblemButton;
    QPointer<NSBeginEndSlider> styleFontScalingSlider;
    // --- pagination
    QPointer<Platform::View> paginationContentView;
    QPointer<Platform::Button> paginationUseSeparatePagesCheckBoxButton;
    QPointer<Platform::Button> paginationPageSetupButton;
    QPointer<Platform::Button> paginationPageNumberEnabledButton;
    QPointer<Platform::PopUpButton> paginationPageNumberAlignmentPopupButton;
    QPointer<NSBeginEndSlider> paginationPageNumberOpacitySlider;
    // --- language
    QPointer<Platform::View> languageContentView;
    QPointer<Platform::PopUpButton> languagePopupButton;
    QPointer<Platform::Button> languageShouldReformatDatesButton;
    // --- page background
    QPointer<Platform::View> pageBackgroundContentView;
    QPointer<Platform::PopUpButton> pageBackgroundBorderPopupButton;
    QPointer<Platform::ColorWell> pageBackgroundBorderColorWell;
    QPointer<Platform::PopUpButton> pageBackgroundTopOrnamentPopupButton;
    QPointer<NSBeginEndSlider> pageBackgroundTopOrnamentOpacitySlider;
    QPointer<Platform::PopUpButton> pageBackgroundBottomOrnamentPopupButton;
    QPointer<NSBeginEndSlider> pageBackgroundBottomOrnamentOpacitySlider;
    QPointer<Platform::ImageView> pageBackgroundWatermarkImageView;
    QPointer<Platform::Button> pageBackgroundSelectWatermarkImage;
    QPointer<Platform::Button> pageBackgroundDeleteWatermarkImage;
    QPointer<NSBeginEndSlider> pageBackgroundWatermarkOpacitySlider;
    QPointer<NSBeginEndSlider> pageBackgroundWatermarkSizeSlider;
    QPointer<Platform::PopUpButton> pageBackgroundWatermarkPositionPopupButton;

    // --- nibs
    QList<Platform::QObjectPointer> stylesNibTopLevelObjects;
    QList<Platform::QObjectPointer> paginationNibTopLevelObjects;
    QList<Platform::QObjectPointer> languageNibTopLevelObjects;
    QList<Platform::QObjectPointer> pageBackgroundNibTopLevelObjects;
    bool stylesNibLoaded = false;
    bool paginationNibLoaded = false;
    bool languageNibLoaded = false;
    bool pageBackgroundNibLoaded = false;

    // The popover shown last (a child of the pane).
    QPointer<ExternalViewWidget> widget;

    // --- the pictures
    KeptImage styleLeftEmblemImage;
    KeptImage styleRightEmblemImage;
    KeptImage pageBackgroundWatermark;
};
