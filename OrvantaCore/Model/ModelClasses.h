#pragma once

// Registers every model class of the tree, then a plain class object for each
// entity without a class of its own, so that the class chain follows the
// entity chain. Called by registerOrvantaCoreClasses() and by tests.
void registerModelClasses();

// Per area, each defined in its own file.
void registerBaseObjectClasses(); // BaseObject.cpp
void registerPersonClasses();     // Person.cpp
void registerPlaceClasses();      // Place.cpp
// Categories on persons register after the Person class itself.
void registerFamilyClasses();     // Family.cpp: families, child relations, relatives of persons
void registerEventClasses();      // Event.cpp: events, facts, dates and ages of persons
void registerSourceClasses();     // Source.cpp: sources, citations, repositories, to-dos
void registerMediaClasses();      // Media.cpp: media, media relations, media containers
void registerAssociateClasses();  // Associate.cpp: associates and labels
void registerBookClasses();       // Book.cpp: books, chapters, sections and report entries
