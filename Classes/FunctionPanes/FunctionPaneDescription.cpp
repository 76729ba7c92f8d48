/*
 * Describes a pane by class name, context and attributes, so that the pane, its title and its icon
 * can be made on demand. Those three requests go through paneClassOperations, which looks the
 * current name up in the class registry on each call, so a changed name takes effect at the next
 * request. The context is held weakly and reads as null once it is destroyed. The identifier is
 * drawn at construction and takes part in equality, so a copy does not equal its source.
 */
#include "Classes/FunctionPanes/FunctionPaneDescription.h"

#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QUuid>

namespace FunctionPaneDescription_detail {

// A globally unique string, as the process's unique-string service makes them.
QString globallyUniqueString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace FunctionPaneDescription_detail

bool functionPaneAttributesAreEqual(const QVariantMap& a, const QVariantMap& b)
{
    // With equal counts, finding each key of a in b proves that b has no extra key, so one pass is
    // enough. {x:1} and {x:1, y:2} differ here; {x:1, y:2} and {x:1, z:2} pass and differ at the
    // lookup of y.
    if (a.size() != b.size()) return false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        auto other = b.constFind(it.key());
        if (other == b.constEnd()) return false;
        if (!Platform::isSameObject(it.value(), other.value())) return false;
    }
    return true;
}

FunctionPaneDescription::FunctionPaneDescription(const QString& functionPaneName,
                                                 Platform::ManagedObjectContext* context)
    : functionPaneName_(functionPaneName)
    , context_(context)
    , uniqueIdentifier_(FunctionPaneDescription_detail::globallyUniqueString())
{
}

FunctionPaneDescriptionRef FunctionPaneDescription::create(const QString& functionPaneName,
                                                           Platform::ManagedObjectContext* context)
{
    return FunctionPaneDescriptionRef(new FunctionPaneDescription(functionPaneName, context));
}

void FunctionPaneDescription::setLocalFunctionPaneAttribute(const QString& key, const QVariant& value)
{
    // Changes made through the mutable localFunctionPaneAttributes() skip this test: a null
    // inserted there stays and counts in the size comparison.
    if (!value.isValid() || value.isNull())
        localFunctionPaneAttributes_.remove(key);
    else
        localFunctionPaneAttributes_.insert(key, value);
}

bool FunctionPaneDescription::isEqual(const FunctionPaneDescription* other) const
{
    if (!other) return false;
    if (other == this) return true;
    if (other->uniqueIdentifier_ != uniqueIdentifier_) return false;
    if (other->context_.data() != context_.data()) return false;
    if (other->functionPaneName_ != functionPaneName_) return false;
    return functionPaneAttributesAreEqual(localFunctionPaneAttributes_, other->localFunctionPaneAttributes_);
}

FunctionPaneDescriptionRef FunctionPaneDescription::copy() const
{
    FunctionPaneDescriptionRef result = create(functionPaneName_, context_.data());
    // The copy has its own map, so adding or removing keys later leaves the source alone, while a
    // pointer value still leads to the same object.
    for (auto it = localFunctionPaneAttributes_.constBegin(); it != localFunctionPaneAttributes_.constEnd(); ++it)
        result->localFunctionPaneAttributes_.insert(it.key(), it.value());
    return result;
}

const Platform::ClassObject* FunctionPaneDescription::functionPaneClassForDescription() const
{
    const Platform::ClassObject* paneClass = Platform::ClassRegistry::shared().classNamed(functionPaneName_);
    // An unregistered name and a registered class that lacks the pane operations end the same way,
    // logged and null.
    if (!paneClass || !dynamic_cast<const FunctionPaneClassOperations*>(paneClass)) {
        Platform::logf(QStringLiteral("No Function Pane for Pane Name %@"), functionPaneName_);
        return nullptr;
    }
    return paneClass;
}

const FunctionPaneClassOperations* FunctionPaneDescription::paneClassOperations() const
{
    // dynamic_cast of null yields null, so a failed lookup passes straight through to the callers'
    // checks.
    return dynamic_cast<const FunctionPaneClassOperations*>(functionPaneClassForDescription());
}

QObject* FunctionPaneDescription::functionPaneForDescription()
{
    const FunctionPaneClassOperations* paneClass = paneClassOperations();
    return paneClass ? paneClass->createFunctionPane(this) : nullptr;
}

QString FunctionPaneDescription::displayTitle()
{
    const FunctionPaneClassOperations* paneClass = paneClassOperations();
    return paneClass ? paneClass->displayNameWithDescription(this) : QString();
}

QImage FunctionPaneDescription::displayIcon()
{
    const FunctionPaneClassOperations* paneClass = paneClassOperations();
    return paneClass ? paneClass->displayIconWithDescription(this) : QImage();
}

QVariant FunctionPaneDescription::valueForKey(const QString& key) const
{
    if (key == QLatin1String("functionPaneName")) return functionPaneName_;
    if (key == QLatin1String("uniqueIdentifier")) return uniqueIdentifier_;
    if (key == QLatin1String("localFunctionPaneAttributes")) return localFunctionPaneAttributes_;
    // The cast makes the variant hold a QObject*, the type readers must ask for; after the context
    // is destroyed it holds a null pointer.
    if (key == QLatin1String("managedObjectContext") || key == QLatin1String("context"))
        return QVariant::fromValue(static_cast<QObject*>(context_.data()));
    // Pane-local attributes are not looked up by their own names here; such a key goes to the base
    // class.
    return Platform::Object::valueForKey(key);
}

QString FunctionPaneDescription::description() const
{
    // The two-argument arg() substitutes both in one pass, so a "%2" inside the pane name stays as
    // it is.
    return QStringLiteral("<FunctionPaneDescription %1 %2>").arg(functionPaneName_, uniqueIdentifier_);
}
