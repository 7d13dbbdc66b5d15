// --set Component.field=value: overrides a field that the editor sets on a scene component, after
// the scene is built and before its first frame. Each component that can be overridden lists its
// fields beside their declaration (`kFields`, platform/fields.h: name, member, kind, domain); this
// reads those lists, and nothing else parses these names.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"

namespace sb {

// Checks names and values against the field lists; the first unknown component or field, or value of
// the wrong type or outside the field's range or set of values, fills `error` with one line and
// returns false.
bool CheckOverrides(const std::vector<std::string>& overrides, std::string& error);
// Applies checked overrides to the components the loaded scenes hold (the others wait for the
// scene that holds them). Call it from the world's scene-built hook.
void ApplyOverrides(World& world, const std::vector<std::string>& overrides);
// "Component.field (type)" for every field that can be set, one per line (for --help).
std::string OverridableFields();

}  // namespace sb
