/*
 * Builds a repository pop-up menu from a context in one pass: the optional empty choice, the
 * sorted repositories, then the optional edit item. The repositories are gathered into a typed
 * list first, because both the sorting and the last separator depend on it.
 */
#include "Classes/SharedSubViews/SourceRepositoryMenus.h"

#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <algorithm>

namespace SourceRepositoryMenus {

Platform::Menu* allSourceRepositoriesInContext(Platform::ManagedObjectContext& context, QObject* editTarget,
                                               const QString& editAction, bool includeNoneOption)
{
    auto* menu = new Platform::Menu;
    if (includeNoneOption) {
        menu->addItemWithTitle(Platform::localizedString(QStringLiteral("_NoSourceRepositoryMenuItem")));
        menu->addItem(Platform::MenuItem::separatorItem());
    }

    QList<Platform::Ref<SourceRepository>> repositories;
    for (const Platform::ManagedObjectRef& object : ContextAdditions::allSourceRepositoriesInContext(context)) {
        // Objects that are not a SourceRepository are dropped here, so the code below can call its
        // methods without checks.
        if (auto* repository = dynamic_cast<SourceRepository*>(object.get()))
            repositories.append(Platform::Ref<SourceRepository>(repository));
    }
    // Case counts, so "Zoo" comes before "apple". Empty names sort first, although their items
    // show the object description; equal names keep the order the context gave.
    std::stable_sort(repositories.begin(), repositories.end(), [](const auto& a, const auto& b) {
        return a->name().compare(b->name(), Qt::CaseSensitive) < 0;
    });
    for (const Platform::Ref<SourceRepository>& repository : repositories) {
        const QString name = repository->name();
        Platform::MenuItem* item = menu->addItemWithTitle(name.isEmpty() ? repository->objectDescription() : name);
        item->setImage(Platform::Images::imageNamed(repository->objectIcon(), QSizeF(16, 16)));
        item->setRepresentedObject(Platform::toVariant(repository));
    }

    if (editTarget && !editAction.isEmpty()) {
        // With the "none" item and no repositories, the separator added above already divides the
        // two items; a second one would stand right beside it.
        if (!repositories.isEmpty()) menu->addItem(Platform::MenuItem::separatorItem());
        Platform::MenuItem* edit =
            menu->addItemWithTitle(Platform::localizedString(QStringLiteral("_EditSourceRepositoriesMenuItem")), editAction);
        edit->setTarget(editTarget);
    }
    return menu;
}

} // namespace SourceRepositoryMenus
