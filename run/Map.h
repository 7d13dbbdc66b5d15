// A theme: the look of one stretch of the track (ground cube, obstacles, decoration cube, fog
// colour, big decoration). The eight theme kinds derive from it and differ only by content.
// Names fixed by the game's design (keep them letter for letter): Map, obstacle, groundCube, groundCubeDecoration,
// _color, bigDecoration, PutObstacle, PutObstacleByWay, PutBigDecoration.
#pragma once

#include <vector>

#include "platform/engine.h"

class Map : public sb::Component {
public:
    std::vector<const sb::Template*> obstacle;
    const sb::Template* groundCubeDecoration = nullptr;
    const sb::Template* groundCube = nullptr;
    sb::Color _color;
    const sb::Template* bigDecoration = nullptr;

    // An obstacle where the track would have gone straight on, on a decoration cube rising into place.
    void PutObstacle(sb::Vector3 pos, sb::Vector3 rot);
    // An obstacle on a two-cube spur beside the newest cube; `direction` is the sideways axis times
    // the cube width.
    void PutObstacleByWay(sb::Vector3 pos, sb::Vector3 rot, sb::Vector3 direction);
    void PutBigDecoration(sb::Vector3 pos);
};
