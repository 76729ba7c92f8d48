#pragma once

#include "Classes/Application/VLPreferencePane.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

// One check box that switches the whole FamilySearch integration on or off.
// The switch is the sidebar's list of disabled functions (entry
// "FamilySearchIntegration"); the pane stores nothing of its own. Switching
// off posts "PreferencePaneFamilySearchDidDisableFamilySearch", on which every
// open document logs out of FamilySearch.
class PreferencePaneFamilySearch : public VLPreferencePane {
    Q_OBJECT
    Q_PROPERTY(QAbstractButton* enableFamilySearchIntegrationButton READ enableFamilySearchIntegrationButton WRITE
                   setEnableFamilySearchIntegrationButton)

public:
    static inline const QString FunctionIdentifier = QStringLiteral("FamilySearchIntegration");
    static inline const QString DidDisableFamilySearchNotification =
        QStringLiteral("PreferencePaneFamilySearchDidDisableFamilySearch");

    Q_INVOKABLE explicit PreferencePaneFamilySearch(QObject* parent = nullptr);
    ~PreferencePaneFamilySearch() override;

    QAbstractButton* enableFamilySearchIntegrationButton() const { return enableFamilySearchIntegrationButton_.data(); }
    void setEnableFamilySearchIntegrationButton(QAbstractButton* button) { enableFamilySearchIntegrationButton_ = button; }

    void loadNib() override;
    // The box reflects the stored switch each time the page is shown.
    void update() override;
    // The check box's action.
    Q_INVOKABLE void disableFamilySearchIntegration(QObject* sender);

private:
    QPointer<QAbstractButton> enableFamilySearchIntegrationButton_;
};
