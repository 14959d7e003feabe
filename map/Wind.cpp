#include "map/Wind.h"

float gWindGust = 0.0f;
float gWindGustRate = 0.0f;
float gWindSwaySin = 0.0f;
float gWindSwayScale = 1.0f;
float gTreeSwayRangeSq = 0.0f;
uint8_t gTreesSwayed = 0;
