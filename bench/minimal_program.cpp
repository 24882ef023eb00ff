// Baseline of a program's start: the least a C++ program does to print its version.
#include <iostream>

int main() {
  std::cout << "1.0.2.3\n";
  return 0;
}
