#pragma once
// A feature's record, included from places that may not see it.
