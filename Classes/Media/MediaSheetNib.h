#pragma once

#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QRectF>
#include <QString>

#include <utility>

// What every media sheet's nib starts with: registered once under its name,
// built only for an owner of the sheet's class, on a content view that grows
// with the sheet.
namespace MediaSheetNib {

// Registers build under name unless a nib of that name is there already.
// build(nib, owner) runs with the owner as a Sheet; an owner of another
// class fails the nib and builds nothing.
template <class Sheet, class Build>
void registerOwnedNib(const QString& name, Build build)
{
    if (Platform::Nib::hasNib(name)) return;
    Platform::Nib::registerNib(name, [name, build = std::move(build)](Platform::NibContext& nib) {
        auto* owner = qobject_cast<Sheet*>(nib.owner());
        if (!owner) {
            nib.fail(QStringLiteral("the owner is no ") + name);
            return;
        }
        build(nib, owner);
    });
}

// The sheet's content view, width by height, sizable both ways.
inline Platform::View* makeContentView(Platform::NibContext& nib, qreal width, qreal height)
{
    Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, width, height));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    return content;
}

} // namespace MediaSheetNib
