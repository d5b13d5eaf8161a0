#pragma once

// Registers every visual node type of the library with its base, in one fixed order, so that the derived lists
// that creation by name searches do not depend on the order in which objects were linked. Runs before main;
// calling it again changes nothing.
void qzgraphics_RegisterTypes();
