#pragma once

#include "Classes/FunctionPanes/BaseOptionsFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/ReportView.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Ref.h"
#include "Platform/UI/PopUpButton.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ButtonBar;
class ButtonBarButton;
class ButtonBarPopUpButton;
class CustomSaveSheetController;
struct BaseReportFunctionPaneControllerPopovers;

namespace Platform {
class Menu;
class PopUpButton;
class Window;
}

// The base of every report pane. It owns one report generator (made on first
// use from reportGeneratorClass with the pane's context, kept for the pane's
// life; it is also the options object), configures it from the settings and
// hands what it generates, with a style and the page background, to the
// ReportView a layout subclass shows (reportView).
//
// Settings (per concrete pane class; floats are stored single precision):
// "zoom" (100), "styleIdentifier" (the light style), "styleFontScaling" (1),
// the two emblem images, "localizationIdentifier" (the default language),
// "languageShouldReformatDates" (off), "includeCitations" (on) and the page
// background's border, colours, ornaments, watermark and page number, and
// "paginationUseSeparatePages" (off: one continuous page). A change of one of
// rendererOnlyKeys() only re-applies the page background and page mode; the
// zoom changes nothing further; every other key regenerates the report.
//
// The bottom bar holds edit, share (print, save as a saved report, save as
// PDF), style, language, pagination, page background and the zoom pop-up;
// edit and share are enabled exactly when the view shows elements (edit only
// once a report editor can be made, see hasReportEditor). The scroll
// position is kept in the description's local attributes and restored after
// the next relayout when the pane is shown again.
//
// Main thread only.
class BaseReportFunctionPaneController : public BaseOptionsFunctionPaneController,
                                         public ReportViewDelegate,
                                         public ReportControllerDelegate {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("BaseReportAndDiagramPanes");
    static inline const QString ZoomKey = QStringLiteral("zoom");
    static inline const QString StyleIdentifierKey = QStringLiteral("styleIdentifier");
    static inline const QString StyleFontScalingKey = QStringLiteral("styleFontScaling");
    static inline const QString StyleLeftEmblemImageDataKey = QStringLiteral("styleLeftEmblemImageData");
    static inline const QString StyleRightEmblemImageDataKey = QStringLiteral("styleRightEmblemImageData");
    static inline const QString LocalizationIdentifierKey = QStringLiteral("localizationIdentifier");
    static inline const QString ReformatDatesKey = QStringLiteral("languageShouldReformatDates");
    static inline const QString IncludeCitationsKey = QStringLiteral("includeCitations");
    static inline const QString PageBorderKey = QStringLiteral("pageBackgroundBorder");
    static inline const QString PageBorderColorKey = QStringLiteral("pageBackgroundBorderColor");
    static inline const QString TopOrnamentIdentifierKey = QStringLiteral("pageBackgroundTopOrnamentIdentifier");
    static inline const QString BottomOrnamentIdentifierKey = QStringLiteral("pageBackgroundBottomOrnamentIdentifier");
    static inline const QString TopOrnamentOpacityKey = QStringLiteral("pageBackgroundTopOrnamentOpacity");
    static inline const QString BottomOrnamentOpacityKey = QStringLiteral("pageBackgroundBottomOrnamentOpacity");
    static inline const QString WatermarkDataKey = QStringLiteral("pageBackgroundWatermarkData");
    static inline const QString WatermarkOpacityKey = QStringLiteral("pageBackgroundWatermarkOpacity");
    static inline const QString WatermarkSizeKey = QStringLiteral("pageBackgroundWatermarkSize");
    static inline const QString WatermarkPositionKey = QStringLiteral("pageBackgroundWatermarkPosition");
    static inline const QString PageNumberEnabledKey = QStringLiteral("pageBackgroundPageNumberEnabled");
    static inline const QString PageNumberOpacityKey = QStringLiteral("pageBackgroundPageNumberOpacity");
    static inline const QString PageNumberAlignmentKey = QStringLiteral("pageBackgroundPageNumberAlignment");
    static inline const QString UseSeparatePagesKey = QStringLiteral("paginationUseSeparatePages");
    static inline const QString LastVisibleRectAttribute = QStringLiteral("lastVisibleReportViewRect");
    static inline const QString ImagePopUpWillPopUpNotification = QStringLiteral("MyImagePopUpButtonWillPopUpNotification");

    explicit BaseReportFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseReportFunctionPaneController() override;

    // The settings whose change only re-applies the page background and the page mode.
    static const QStringList& rendererOnlyKeys();
    // The zoom pop-up's percentages, in menu order.
    static QList<int> zoomPercentages();

    // --- class operation
    static bool displayLoadingScreenPriorToOpen() { return true; }

    // --- what subclasses supply
    virtual const ReportGeneratorClass* reportGeneratorClass() const { return nullptr; }
    // Sets the pane's content view (subclasses call it from their constructor).
    virtual void createContentView() {}
    virtual ReportView* reportView() const { return nullptr; }
    virtual int maximumReportViewPageWidthForContinousPage() const { return 0; }
    // The generator configured with the pane's options; subclasses call the
    // base and then give it what the report is about.
    virtual BaseReportGenerator* configuredReportGenerator();
    // Called first in every regeneration.
    virtual void reportWillRebuild() {}
    // What a generation answered, before the view shows it; a layout may
    // show something of its own instead (a search that found nobody).
    virtual void adjustGeneratedReport(ReportElementList& elements, Platform::Error& error)
    {
        Q_UNUSED(elements);
        Q_UNUSED(error);
    }
    // Whether the report editor window can be made: not yet, so Edit stays off.
    virtual bool hasReportEditor() const { return false; }

    // --- the report
    BaseReportGenerator* reportGenerator();
    void startRebuild() { rebuildElements(true, true); }
    // E: generate the elements anew; R: re-apply the page background and page mode.
    void rebuildElements(bool elements, bool pageBackgroundRendererProperties);
    // Generations run so far (tests tell a regeneration from a renderer update).
    int generationCount() const { return generationCount_; }
    void updateBottomBarButtons();

    // --- settings
    QVariant defaultValueForKey(const QString& key) const override;
    void preferenceValueForKeyHasBeenChanged(const QString& key) override;
    // Stores a float setting single precision, as the popovers do.
    void setFloatSetting(const QString& key, double value);
    // The emblem and watermark images from their settings (null when none).
    QImage imageForSettingKey(const QString& key) const;

    // --- pane framework
    QVariant optionsObject() const override;
    void pathPaneContainerControllerDidFinishAddingPane() override;
    bool outerScrollViewForPane() const override { return true; }
    qint64 pathPaneBackgroundMode() const override { return 1000; }
    Platform::View* mainContentView() const override;
    QObject* objectForPrinting() const override;
    void populateBottomButtonBar(ButtonBar* bar) override;

    // --- delegates
    void reportViewDidScroll(ReportView* view) override;
    void reportControllerDidClickOnElementWithAttribute(ReportController* controller, const QString& attribute,
                                                        const QVariant& value) override;

    // --- bar and menus
    Q_INVOKABLE Platform::Menu* menuForButtonBarPopUpButton(ButtonBarPopUpButton* button);
    Platform::Menu* newShareMenu();
    ButtonBarButton* editButton() const { return editButton_.data(); }
    ButtonBarPopUpButton* shareSheetPopupButton() const { return shareSheetPopupButton_.data(); }
    ButtonBarButton* styleButton() const { return styleButton_.data(); }
    ButtonBarButton* languageButton() const { return languageButton_.data(); }
    ButtonBarButton* paginationButton() const { return paginationButton_.data(); }
    ButtonBarButton* pageBackgroundButton() const { return pageBackgroundButton_.data(); }
    Platform::PopUpButton* zoomPopupButton() const { return zoomPopupButton_.data(); }
    std::shared_ptr<CustomSaveSheetController> saveSheet() const { return saveSheet_.lock(); }

    // --- actions (the sender is the control or menu item)
    Q_INVOKABLE void zoomChanged(QObject* sender);
    Q_INVOKABLE void printReport(QObject* sender);
    Q_INVOKABLE void saveReport(QObject* sender);
    // The save dialog's Save: a new SavedReport of the report as shown.
    Q_INVOKABLE void saveChanges(QObject* sender);
    Q_INVOKABLE void saveAsPDF(QObject* sender);
    Q_INVOKABLE void editReport(QObject* sender);

    // --- the appearance popovers (BaseReportFunctionPaneControllerPopovers.cpp).
    // The bar buttons open them; each control writes one setting, whose
    // change then regenerates or re-renders as for any other write.
    Q_INVOKABLE void selectPagination(QObject* sender);
    Q_INVOKABLE void paginationChanged(QObject* sender);
    Q_INVOKABLE void openPageSetup(QObject* sender);
    Q_INVOKABLE void pageNumberEnabledChanged(QObject* sender);
    Q_INVOKABLE void pageNumberAlignmentChanged(QObject* sender);
    Q_INVOKABLE void pageNumberOpacityChanged(QObject* sender);
    void loadPaginationNib();
    void releasePaginationNib();
    Q_INVOKABLE void selectStyle(QObject* sender);
    Q_INVOKABLE void stylePopupChanged(QObject* sender);
    Q_INVOKABLE void useTextualStyleButtonClicked(QObject* sender);
    Q_INVOKABLE void selectLeftEmblem(QObject* sender);
    Q_INVOKABLE void selectRightEmblem(QObject* sender);
    Q_INVOKABLE void removeLeftEmblem(QObject* sender);
    Q_INVOKABLE void removeRightEmblem(QObject* sender);
    Q_INVOKABLE void fontScalingSliderChanged(QObject* sender);
    void loadStylesNib();
    void updateStylePopupButtonForReportGenerator(BaseReportGenerator* generator) { Q_UNUSED(generator); }
    void releaseStylesNib();
    Q_INVOKABLE void selectLanguage(QObject* sender);
    Q_INVOKABLE void languagePopupChanged(QObject* sender);
    Q_INVOKABLE void languageReformatDatesChanged(QObject* sender);
    void loadLanguageNib();
    void releaseLanguageNib();
    Q_INVOKABLE void selectPageBackground(QObject* sender);
    Q_INVOKABLE void pageBorderChanged(QObject* sender);
    Q_INVOKABLE void pageBorderColorChanged(QObject* sender);
    Q_INVOKABLE void topOrnamentChanged(QObject* sender);
    Q_INVOKABLE void bottomOrnamentChanged(QObject* sender);
    Q_INVOKABLE void topOrnamentOpacityChanged(QObject* sender);
    Q_INVOKABLE void bottomOrnamentOpacityChanged(QObject* sender);
    Q_INVOKABLE void selectWatermarkImage(QObject* sender);
    Q_INVOKABLE void deleteWatermarkImage(QObject* sender);
    Q_INVOKABLE void watermarkImageOpacityChanged(QObject* sender);
    Q_INVOKABLE void watermarkImageSizeChanged(QObject* sender);
    Q_INVOKABLE void watermarkImagePositionChanged(QObject* sender);
    void loadPageBackgroundNib();
    void releasePageBackgroundNib();
    // The popovers' outlets and pictures (made on first use).
    BaseReportFunctionPaneControllerPopovers& popovers();
    // The pictures as the settings hold them, decoded once per stored value
    // (null when none).
    QImage styleLeftEmblemImage();
    QImage styleRightEmblemImage();
    QImage pageBackgroundWatermark();
    // Loads the four popovers, once each (styles, pagination, language, page background).
    void contentViewDidAddToSuperView() override;
    void popUpButtonWillOpen(QObject* button) { Q_UNUSED(button); }
    void printInfoChanged();

    // The report as it prints (print pages of the document's print info) as
    // PDF data; empty with the reason in error when nothing could be written.
    QByteArray pdfData(QString* error) const;
    // Writes pdfData to path whole or not at all; false with the reason.
    bool writePDFToPath(const QString& path, QString* error) const;

    // --- helpers
    QObject* document() const;
    std::optional<Platform::PrintInfo> documentPrintInfo() const;
    Platform::Window* paneWindow() const;
    QString paneDisplayName() const;
    // A separate print view of what the pane shows (the caller owns it).
    ReportView* newPrintReportView() const;

    // An application-modal alert.
    void presentAlert(const QString& message, const QString& information) const;

private:

    Platform::Ref<BaseReportGenerator> reportGenerator_;
    QPointer<ButtonBarButton> editButton_;
    QPointer<ButtonBarPopUpButton> shareSheetPopupButton_;
    QPointer<ButtonBarButton> styleButton_;
    QPointer<ButtonBarButton> languageButton_;
    QPointer<ButtonBarButton> paginationButton_;
    QPointer<ButtonBarButton> pageBackgroundButton_;
    QPointer<Platform::PopUpButton> zoomPopupButton_;
    std::weak_ptr<CustomSaveSheetController> saveSheet_;
    mutable QPointer<ReportView> printView_;
    int generationCount_ = 0;
    struct PopoversDeleter {
        void operator()(BaseReportFunctionPaneControllerPopovers* popovers) const;
    };
    // Last member: the popovers go first, with the pane still whole.
    std::unique_ptr<BaseReportFunctionPaneControllerPopovers, PopoversDeleter> popovers_;
};

template <class T>
using BaseReportFunctionPaneControllerClassOf = BaseFunctionPaneControllerClassOf<T>;
