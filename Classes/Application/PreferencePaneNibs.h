#pragma once

#include "Platform/Base/Ref.h"
#include "Platform/Base/UserDefaults.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>

class QColorDialog;

// The nibs of the preference panes built here: "PreferencePaneGeneral.nib",
// "PreferencePaneDatabase.nib", "PreferencePaneColors.nib",
// "PreferencePaneMaps.nib", "PreferencePaneNameFormat.nib" and
// "PreferencePanePDF.nib". Each makes the pane's content view (outlet
// "contentView" of the owner, a top-level object) with labelled controls
// bound to the user defaults, and connects the pane's outlets and actions.
// Their texts come from a string table named after the nib, falling back to
// English.
void registerPreferencePaneNibs();

// Settings the PDF pane edits (read by the PDF writers).
inline const QString PreferencePanes_PDFDocumentAuthorKey = QStringLiteral("PDFDocumentAuthor");
inline const QString PreferencePanes_PDFImageResolutionKey = QStringLiteral("PDFImageResolution");
inline const QString PreferencePanes_PDFOpenAfterSavingKey = QStringLiteral("PDFOpenAfterSaving");
// Settings the maps pane edits.
inline const QString PreferencePanes_EditPlaceSheetMapTypeKey = QStringLiteral("EditPlaceSheetMapType");
inline const QString PreferencePanes_MapKitWidgetMapTypeKey = QStringLiteral("MapKitWidgetMapType");

// A colour well bound to one colour setting (stored in the framework's
// colour string form): it shows the setting's colour (its standard colour
// while unset or unreadable), follows changes of the setting, and on a click
// offers a colour dialog whose choice is stored.
class PreferenceColorWell : public QAbstractButton {
    Q_OBJECT
public:
    PreferenceColorWell(const QString& settingsKey, QWidget* parent = nullptr);
    ~PreferenceColorWell() override;

    QString settingsKey() const { return key_; }
    QColor color() const { return color_; }
    // As the user choosing a colour: stored under the setting.
    void setColor(const QColor& color);

    QSize sizeHint() const override { return QSize(56, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void readSetting();
    void chooseColor();

    QString key_;
    QColor color_;
    Platform::Ref<Platform::UserDefaults> defaults_; // the defaults observed
    quint64 observation_ = 0;
    QPointer<QColorDialog> dialog_;
};
