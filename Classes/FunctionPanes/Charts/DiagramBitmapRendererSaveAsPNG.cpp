/*
 * Runs a PNG export from the save sheet to the finished file. The static entry point makes a saver
 * and opens the panel, with the resolution field in its accessory view; on OK the panel's callback
 * hands path and typed text to finishWithPath. There the scaling factor is set first, because both
 * the size check and the writing use the renderer in that state. Panel, controls and window are
 * held through QPointer and read as null once destroyed.
 */
#include "Classes/FunctionPanes/Charts/DiagramBitmapRendererSaveAsPNG.h"

#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/TextField.h"

#include <QLabel>
#include <QWidget>

#include <cmath>

namespace DiagramBitmapRendererSaveAsPNGFile {

// The accessory keeps its controls at the left and widens with the panel.
class ResolutionAccessoryView : public QWidget {
public:
    explicit ResolutionAccessoryView(QWidget* parent = nullptr) : QWidget(parent)
    {
        setMinimumSize(200, 50);
        resize(200, 50);
    }
};

} // namespace DiagramBitmapRendererSaveAsPNGFile

DiagramBitmapRendererSaveAsPNG::DiagramBitmapRendererSaveAsPNG(DiagramObjectsContainer* container, QObject* parent)
    : QObject(parent), renderer_(container)
{
}

DiagramBitmapRendererSaveAsPNG::~DiagramBitmapRendererSaveAsPNG() = default;

DiagramBitmapRendererSaveAsPNG* DiagramBitmapRendererSaveAsPNG::saveAsPPNGWithWindowForSheets(DiagramObjectsContainer* container,
                                                                                              QWidget* window,
                                                                                              const QString& proposedFileName)
{
    // Made without a parent, so the deleteLater in the panel's callback is what frees it. A caller
    // should not delete the returned saver or rely on it after the sheet has closed.
    auto* saver = new DiagramBitmapRendererSaveAsPNG(container);
    saver->beginWithWindowForSheets(window, proposedFileName);
    return saver;
}

float DiagramBitmapRendererSaveAsPNG::scalingFactorForResolutionText(const QString& text)
{
    bool ok = false;
    const double dpi = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(dpi) || dpi <= 0) return 1.0f;
    return float(dpi / 72.0);
}

// For 300 dpi the float factor is about 4.1666665, which times 72 gives 299.99999; the slack lifts
// that over 300 before the floor.
int DiagramBitmapRendererSaveAsPNG::dotsPerInchForScalingFactor(float factor)
{
    // Through double with a little slack, so that 144/72*72 is 144, not 143.
    return int(std::floor(double(factor) * 72.0 + 1e-4));
}

QWidget* DiagramBitmapRendererSaveAsPNG::makeAccessoryView()
{
    auto* accessory = new DiagramBitmapRendererSaveAsPNGFile::ResolutionAccessoryView();
    auto* field = new Platform::TextField(accessory);
    // The y value is the view height of 50 less a gap below and the control's height, giving 14
    // here and 16 for the label. A change to the view's height has to be made in these sums too.
    field->setGeometry(140, 50 - 14 - 22, 50, 22);
    field->setStringValue(QStringLiteral("72"));
    resolutionField_ = field;
    auto* label = new QLabel(Platform::localizedString(QStringLiteral("_DiagramBitmapRenderer_ResolutionInDPI")), accessory);
    label->setGeometry(0, 50 - 12 - 22, 130, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    resolutionLabel_ = label;
    return accessory;
}

void DiagramBitmapRendererSaveAsPNG::beginWithWindowForSheets(QWidget* window, const QString& proposedFileName)
{
    window_ = window;
    Platform::SavePanel* panel = Platform::SavePanel::savePanel();
    panel_ = panel;
    panel->setAllowedFileTypes({QStringLiteral("png")});
    panel->setExtensionHidden(true);
    if (!proposedFileName.isEmpty())
        panel->setNameFieldStringValue(DiagramPrinter::fileNameWithExtension(proposedFileName, QStringLiteral("png")));
    panel->setAccessoryView(makeAccessoryView());
    // The saver lives until the panel ends.
    panel->beginSheetModalForWindow(window, [this, panel](int response) {
        // If the field is already gone, the empty text makes the factor fall back to 1.0.
        if (response == Platform::ModalResponseOK && !panel->URL().isEmpty())
            finishWithPath(panel->URL(), resolutionField_ ? resolutionField_->stringValue() : QString());
        // Reached on OK and on cancel alike. Deletion is deferred because this callback still uses
        // the saver.
        deleteLater();
    });
}

bool DiagramBitmapRendererSaveAsPNG::finishWithPath(const QString& path, const QString& resolutionText)
{
    renderer_.scalingFactorForImage = scalingFactorForResolutionText(resolutionText);
    const QSize size = renderer_.resultImageSize();
    // A side of exactly maximumImageSide still passes.
    if (size.width() > maximumImageSide || size.height() > maximumImageSide) {
        Platform::Alert* alert = Platform::Alert::alertWithMessageText(
            Platform::localizedString(QStringLiteral("_DiagramBitmapRenderer_ImageToLargeMessage")), QString(), QString(), QString(),
            Platform::localizedString(QStringLiteral("_DiagramBitmapRenderer_ImageToLargeInformative")));
        alert->runModal();
        return false;
    }
    Platform::Error error;
    // The dpi is worked out from the factor, not the text, so unreadable text is written as 72.
    if (!renderer_.writePNG(path, dotsPerInchForScalingFactor(renderer_.scalingFactorForImage), &error)) {
        DiagramPrinter::presentWriteError(error, window_.data());
        return false;
    }
    return true;
}
