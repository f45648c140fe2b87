// Translation unit that owns a precompiled header (cmake/pch/<layer>.h).
