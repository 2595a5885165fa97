#pragma once
// The one random generator of the program: the classic linear-congruential
// sequence with RAND_MAX 32767, so that recorded demos and seeded boards replay
// the same draws on every host.
#include <vector>

namespace platform {

constexpr int RAND_MAX_VALUE = 32767;

void srand(unsigned int seed);
int rand();

namespace scripted {
// Tests queue exact draws; while the queue holds values, rand() returns them
// in order instead of advancing the generator.
void queue_rand(const std::vector<int>& draws);
void clear_rand_queue();
}  // namespace scripted

}  // namespace platform
