// kotir-soak: the random-key soak for as long as asked.
//   kotir-soak [--keys N] [--seed S] [--style both|careful|wild]
// Prints the figures and every fault found; the exit code is 1 when there was one.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "soak/soak.h"

namespace {

bool ParseNumber(const char* text, uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 0);
  return end != text && *end == '\0';
}

int Usage() {
  std::cerr << "usage: kotir-soak [--keys N] [--seed S] [--style both|careful|wild]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kotir::soak::SoakPlan plan;
  plan.keys = 1'000'000;
  plan.seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--keys") {
      if (!ParseNumber(value, plan.keys)) return Usage();
    } else if (arg == "--seed") {
      if (!ParseNumber(value, plan.seed)) return Usage();
    } else if (arg == "--style") {
      const std::string style = value;
      if (style == "both") {
        plan.style = kotir::soak::Style::Both;
      } else if (style == "careful") {
        plan.style = kotir::soak::Style::Careful;
      } else if (style == "wild") {
        plan.style = kotir::soak::Style::Wild;
      } else {
        return Usage();
      }
    } else {
      return Usage();
    }
  }
  const kotir::soak::SoakFigures figures = kotir::soak::RunSoak(plan);
  std::cout << "soak " << figures.Summary() << '\n';
  for (const std::string& fault : figures.faults) std::cout << "FAULT " << fault << '\n';
  return figures.fault_count == 0 ? 0 : 1;
}
