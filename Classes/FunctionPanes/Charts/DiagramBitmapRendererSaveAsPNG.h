#pragma once

#include "OrvantaCore/Charts/DiagramBitmapRenderer.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "Platform/Base/Error.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/TextField.h"

#include <QLabel>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

// Saving a chart as PNG: a save panel (only "png", extension hidden) with a
// resolution field in dots per inch ("72" to start with) below it, shown as
// a sheet. On OK the scaling factor is the number typed divided by 72 when
// it is above 0, else 1.0; a result wider or higher than maximumImageSide
// pixels is refused with an alert and nothing is written; otherwise the PNG
// is written (whole or not at all) with the resolution's whole number part
// as its dpi, and a failed write is reported in an alert with the reason.
//
// The saver keeps itself alive until its panel ends, then deletes itself.
class DiagramBitmapRendererSaveAsPNG : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumImageSide = 16384;

    explicit DiagramBitmapRendererSaveAsPNG(DiagramObjectsContainer* container, QObject* parent = nullptr);
    ~DiagramBitmapRendererSaveAsPNG() override;

    // Opens the panel; answers the saver (alive until the panel ends).
    static DiagramBitmapRendererSaveAsPNG* saveAsPPNGWithWindowForSheets(DiagramObjectsContainer* container,
                                                                         QWidget* window, const QString& proposedFileName);
    void beginWithWindowForSheets(QWidget* window, const QString& proposedFileName);

    // Factor from the resolution text: number / 72 when above 0, else 1.
    static float scalingFactorForResolutionText(const QString& text);
    // The whole number part of factor * 72.
    static int dotsPerInchForScalingFactor(float factor);

    // After OK: sets the factor, checks the size, writes. Answers whether a
    // file was written.
    bool finishWithPath(const QString& path, const QString& resolutionText);

    DiagramBitmapRenderer& renderer() { return renderer_; }
    Platform::SavePanel* savePanel() const { return panel_.data(); }
    Platform::TextField* resolutionField() const { return resolutionField_.data(); }
    QLabel* resolutionLabel() const { return resolutionLabel_.data(); }

private:
    QWidget* makeAccessoryView();

    DiagramBitmapRenderer renderer_;
    QPointer<Platform::SavePanel> panel_;
    QPointer<Platform::TextField> resolutionField_;
    QPointer<QLabel> resolutionLabel_;
    QPointer<QWidget> window_;
};
