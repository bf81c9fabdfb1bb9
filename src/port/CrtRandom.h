#pragma once

#include <cstdint>

// The C run-time generator of the platform the game was first written for: a
// linear congruential generator with 15-bit results. Profiles draw from it
// (their rand()) and depend on its exact sequence, so we never use glibc's.
namespace port {

constexpr int CRT_RAND_MAX = 0x7FFF;

// Sets the generator's state; a program that never seeds starts from 1.
void CrtSeedRandom(uint32_t seed);
// Next number in 0..CRT_RAND_MAX: state = state * 214013 + 2531011, result
// bits 16..30 of the new state.
int CrtRandom();

} // namespace port
