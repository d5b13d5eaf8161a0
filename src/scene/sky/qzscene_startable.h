#pragma once
#include <cstdint>

// One row of the built-in bright-star table: J2000 equatorial position with its drift and a display colour.
struct qzscene_star
{
    double magnitude;       // visual; 9999 ends the table
    double right_ascension; // rad
    double declination;     // rad
    uint8_t red;            // colour, 0 to 255
    uint8_t green;
    uint8_t blue;
    double right_ascension_rate; // rad; the star field is drawn 950 of these on
    double declination_rate;     // rad, likewise
};

inline constexpr int32_t qzscene_kStarTableRows = 1573; // 1572 stars and the terminating record

// The bright sky to magnitude 5, written by tools/make_stars.
extern const qzscene_star qzscene_startable[qzscene_kStarTableRows];
