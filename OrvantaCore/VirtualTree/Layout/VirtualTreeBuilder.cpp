#include "OrvantaCore/VirtualTree/Layout/VirtualTreeScene.h"

// Placeholder until the collecting and the layout land: an empty tree.
std::unique_ptr<VirtualTreeScene> VirtualTreeBuilder::build(Platform::ManagedObjectContext*, const PersonRef&,
                                                            const VirtualTreeLayoutOptions&)
{
    return std::make_unique<VirtualTreeScene>();
}

void VirtualTreeBuilder::refreshPersonSnapshot(VirtualTreePersonObject&) {}
