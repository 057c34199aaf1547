#pragma once

namespace content::animals {

// "Animal/Animal", the root every animal is cloned from (the `Animal` component and the map marker
// "AnimalIcon"), and "Animal/BehaviorZone", the perception volume every body carries.
void RegisterAnimalTemplates();

} // namespace content::animals
