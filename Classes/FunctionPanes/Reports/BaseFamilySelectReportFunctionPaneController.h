#pragma once

#include "Classes/FunctionPanes/Reports/BaseObjectSelectReportFunctionPaneController.h"
#include "Classes/SharedSubViews/LargeFamiliesListWidget.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedFamilyList.h"

class Family;

// A report about one family, beside the shared family list
// ("SharedSubView_SectionedFamilyList"); the family is the description's
// "familyObject" (see BaseObjectSelectReportFunctionPaneController for the
// layout, the selection change and the search badge). The list selects first
// the description's family, else what the list chooses.
//
// Concrete panes give the generator selectedFamily() in
// configuredReportGenerator. Handoff carries the family's ID under
// "familyID"; it is taken only when it is an ID of this document's store
// naming a live family.
class BaseFamilySelectReportFunctionPaneController : public BaseObjectSelectReportFunctionPaneController,
                                                     public SharedSubView_SectionedFamilyListProtocol,
                                                     public LargeFamiliesListWidgetDelegateProtocol {
    Q_OBJECT
public:
    static inline const QString FamilyObjectKey = QStringLiteral("familyObject");
    static inline const QString FamilyListSubViewName = QStringLiteral("SharedSubView_SectionedFamilyList");
    static inline const QString HandoffFamilyIDKey = QStringLiteral("familyID");

    explicit BaseFamilySelectReportFunctionPaneController(FunctionPaneDescription* description, QObject* parent = nullptr);
    ~BaseFamilySelectReportFunctionPaneController() override;

    // --- class operations
    // The report's name, then a blank and the description's family's name
    // when it names one.
    static QString displayNameWithReportName(const QString& reportName, FunctionPaneDescription* description);
    // Only for a description whose family is live (not deleted, in a context).
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description);
    static bool supportsHandoff() { return true; }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document);
    static QVariant classDefaultValueForKey(const QString& key);
    // The live family a "familyID" of userInfo names in context, else null.
    static Platform::Ref<Family> handoffFamily(const QVariantMap& userInfo, Platform::ManagedObjectContext* context);
    static Family* familyOfDescription(FunctionPaneDescription* description);

    QVariant defaultValueForKey(const QString& key) const override;

    // --- the family
    SharedSubView_SectionedFamilyList* familyList() const;
    // The list's selection (the description's family before the list exists).
    Family* selectedFamily() const;
    // Selects the family in the list, which regenerates the report.
    void setSelectedFamily(Family* family);

    // --- layout answers
    QString subjectAttributeKey() const override { return FamilyObjectKey; }
    QString listSubViewName() const override { return FamilyListSubViewName; }
    Platform::ManagedObject* subjectOfDescription(FunctionPaneDescription* description) const override;
    QString noObjectForSearchFoundKey() const override
    {
        return QStringLiteral("_BaseFamilySelectReportFunctionPaneController_NoFamilyForSearchFound");
    }
    // The partners: a new partner renames the family.
    QStringList keysForObjectToObserveForDisplayNameChange() const override;

    // --- Handoff
    QVariantMap handoffUserInformation() const override;
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override;

    // --- family list
    void sectionedFamilyList(SharedSubView_SectionedFamilyList* list, Family* family) override;
    Q_INVOKABLE QVariant familyToSelectInitiallyForSectionedFamilyList(QObject* list);
    Q_INVOKABLE void familyListDidClickEditButtonForFamily(QVariant family);
    void largeFamiliesListWidget(LargeFamiliesListWidget* widget, Family* family) override;

    // --- actions
    Q_INVOKABLE void openLargeFamiliesListWidget(QObject* sender);

protected:
    void selectObjectInList(Platform::ManagedObject* object) override;
    ButtonBarButton* newLargeListButton() override;
    bool hasSpacerAfterLargeListButton() const override { return true; }
    BaseFloatingWidget* newLargeListWidget() override;
};
