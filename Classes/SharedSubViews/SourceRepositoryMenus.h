#pragma once

#include <QString>

class QObject;

namespace Platform {
class Menu;
class ManagedObjectContext;
}

// The menu of a source's repository pop-up.
namespace SourceRepositoryMenus {

// A new menu the caller owns:
//   1. with includeNoneOption, a "no repository" item (no represented object)
//      and a separator;
//   2. the context's repositories sorted by "name" (plain comparison), each
//      titled with its name, or its object description when the name is
//      empty, with its object icon at 16×16 and the repository (Ref<Object>)
//      as represented object; no tags;
//   3. with both an edit target and an edit action, a separator (only when a
//      repository was listed) and an item sending that action to that target.
Platform::Menu* allSourceRepositoriesInContext(Platform::ManagedObjectContext& context, QObject* editTarget,
                                               const QString& editAction, bool includeNoneOption);

} // namespace SourceRepositoryMenus
