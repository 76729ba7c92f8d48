#pragma once

#include "Classes/FunctionPanes/FunctionPaneDescription.h"

class BaseObject;

// The edit pane of each model class, reachable by the computed key
// "objectEditFunctionPaneDescription" on every record: a new description
// naming the class's edit pane, on the record's own context, with the record
// stored under the pane's attribute key. Records of other classes answer an
// invalid value (nil).
namespace ObjectEditFunctionPaneDescriptions {

inline const QString ObjectEditFunctionPaneDescriptionKey = QStringLiteral("objectEditFunctionPaneDescription");

struct EditPane {
    QString entityName;
    QString functionPaneName;
    QString attributeKey;
};

// Entity, pane name and attribute key of every model class with an edit pane.
const QList<EditPane>& editPanes();

// Registers the computed key on BaseObject and the entities above. Call after
// registerModelClasses(), which replaces the model's class objects.
void registerObjectEditFunctionPaneDescriptions();

// The record's edit-pane description, or null.
FunctionPaneDescriptionRef objectEditFunctionPaneDescription(const BaseObject* object);

} // namespace ObjectEditFunctionPaneDescriptions
