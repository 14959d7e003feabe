/*
 * Records the sound's number and class in fields inherited from SoundObject.
 */
#include "framework/OneShotSound.h"

OneShotSound::OneShotSound(uint32_t number, int32_t soundClass)
{
    number_ = number;
    class_ = soundClass;
    classLimit_ = 999;
}
