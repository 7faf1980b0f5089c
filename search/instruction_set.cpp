/*
 * Finds which instruction sets the running processor supports, baseline first, and settles on the
 * last one listed.
 */
#include "search/instruction_set.h"

namespace ardel {

const char* instruction_set_name(InstructionSet set) {
  return set == InstructionSet::kAvx2 ? "avx2" : "baseline";
}

std::vector<InstructionSet> runnable_instruction_sets() {
  std::vector<InstructionSet> sets{InstructionSet::kBaseline};
#ifndef ARDEL_PLAIN_ONLY
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) sets.push_back(InstructionSet::kAvx2);
#endif
  return sets;
}

InstructionSet chosen_instruction_set() {
  // Detected once, on the first call; the list always holds the baseline, so back() is valid.
  static const InstructionSet chosen = runnable_instruction_sets().back();
  return chosen;
}

}  // namespace ardel
