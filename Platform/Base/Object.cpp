#include "Platform/Base/Object.h"

namespace Platform {

QString Object::description() const
{
    return QStringLiteral("<%1: 0x%2>").arg(className(), QString::number(quintptr(this), 16));
}

Object* objectFromVariant(const QVariant& value)
{
    // Read in place: copying the reference would count it up and down.
    if (value.metaType() == QMetaType::fromType<ObjectRef>()) return static_cast<const ObjectRef*>(value.constData())->get();
    return nullptr;
}

QVariantList toVariantList(const QList<ObjectRef>& objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (const ObjectRef& o : objects) list.append(QVariant::fromValue(o));
    return list;
}

} // namespace Platform
