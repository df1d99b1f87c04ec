#pragma once
// PUD maps: the chunk container and the map model.
