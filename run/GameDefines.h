// The gameplay constants shared by the run controller, the character and the track builder.
// Names fixed by the game's design (keep them letter for letter): GameDefines, DISTANCE_FROM_GROUND,
// DEFAULT_PLAYER_SPEED, MAX_GROUND_CUBE, NUMBER_OF_CUBE_TO_CHANGE_ENVIROMENT, GROUND_CUBE_WIDTH,
// PERCENT_DONT_MAKE_EMTY_SPACE, GROUND_CUBE_OFFSET_X, GROUND_CUBE_OFFSET_Y, SCORE_TO_MAX_LEVEL, TIME_DECORATION_TWEEN,
// CHANGE_VIEW_DURATION.
#pragma once

struct GameDefines {
    // Length of the character's four downward ground-test rays.
    static constexpr float DISTANCE_FROM_GROUND = 0.6f;
    // The character's running speed in world units per second.
    static constexpr float DEFAULT_PLAYER_SPEED = 8.0f;
    // Number of cubes in the ring of ground cubes.
    static constexpr int MAX_GROUND_CUBE = 15;
    // The theme switches when the placement counter exceeds this, on every 51st placement.
    static constexpr int NUMBER_OF_CUBE_TO_CHANGE_ENVIROMENT = 50;
    // Cube width and spacing of the track.
    static constexpr float GROUND_CUBE_WIDTH = 2.0f;
    // Threshold of the random step down; a draw in [0, 1] never exceeds it, so it is off.
    static constexpr float PERCENT_DONT_MAKE_EMTY_SPACE = 1.1f;
    // A step down moves the next cube this many cube widths on...
    static constexpr float GROUND_CUBE_OFFSET_X = 3.5f;
    // ...and this much down; the fog plane drops by as much.
    static constexpr float GROUND_CUBE_OFFSET_Y = 1.5f;
    // The obstacle chance at a turn grows as score / SCORE_TO_MAX_LEVEL.
    static constexpr int SCORE_TO_MAX_LEVEL = 250;
    // Seconds of the obstacle, decoration-cube, tutorial-text, old-cube and fog tweens.
    static constexpr float TIME_DECORATION_TWEEN = 0.5f;
    // Seconds of the camera swing at a theme switch.
    static constexpr float CHANGE_VIEW_DURATION = 3.0f;
};
