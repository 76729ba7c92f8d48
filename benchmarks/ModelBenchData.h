#pragma once

// The saved trees of the model benchmarks: persons of the application's own
// model, named as the store benchmarks name their rows.

#include "StoreBenchData.h"

#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <functional>

namespace ModelBench {

// Saves count persons with first and last names at path; more fills in the
// rest of each person.
inline void makePersonTree(const QString& path, int count,
                           const std::function<void(Person*, int i, const StoreBench::Row&)>& more = {})
{
    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing))
        qFatal("cannot create the store");
    for (int i = 0; i < count; ++i) {
        const StoreBench::Row r = StoreBench::personRow(i);
        auto* p = dynamic_cast<Person*>(context.insertNewObject(QStringLiteral("Person")).get());
        p->setFirstName(r.first);
        p->setLastName(r.last);
        if (more) more(p, i, r);
    }
    if (!context.save()) qFatal("save failed");
    Platform::RunLoop::main().flushEndOfPass();
}

// Every path in folder, the virtual clock, the model's classes; answers the
// path the tree is saved at.
inline QString prepareRun(const QString& folder)
{
    StoreBench::prepareRun(folder);
    registerModelClasses();
    return folder + QStringLiteral("/tree.sqlite");
}

// Opens the saved tree, or stops the benchmark.
inline void openSavedTree(Platform::ManagedObjectContext& context, const QString& path)
{
    if (!context.openStore(path, Platform::ManagedObjectContext::OpenMode::OpenExisting)) qFatal("open failed");
}

} // namespace ModelBench
