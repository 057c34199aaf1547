#pragma once

// The pets: the root template "Animal/Pet/Pet" with its Pet component, and for each kind ("Dog",
// "Cat") its character "Animal/Pet/<Kind>" (a body like the animals', its body child named after
// the kind), its controller "Animal/Pet/<Kind>Animation" and its cry "Animal/Pet/<Kind>Audio".
namespace content::animals {

void RegisterPetContent();

} // namespace content::animals
