#pragma once

#include <optional>

// Room for more open files: the limit on open descriptors (ulimit -n) and how
// many of those under it the program holds now.
struct DescriptorRoom {
    int limit = 0;
    int open = 0;

    int spare() const { return limit - open; }
};

// The room now; nullopt when it cannot be told (no /proc). A program that has
// no descriptor left to look with has no room.
std::optional<DescriptorRoom> descriptorRoom();
