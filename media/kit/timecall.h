// The engines' LONG_TIME exports over their own packed date and time records
// (year, month, day; hour, minute, second), which match media/common's.
#pragma once
#include <cstdint>

#include "media/common/longtime.h"

namespace kit {

template <class Date, class Time>
void LongToTimeInto(unsigned long seconds, Date* date, Time* time) {
    if (!date || !time) return;
    media::LOCAL_DATE d;
    media::LOCAL_TIME t;
    media::LongToTime(uint32_t(seconds), &d, &t);
    date->year = d.year;
    date->month = d.month;
    date->day = d.day;
    time->hour = t.hour;
    time->minute = t.minute;
    time->second = t.second;
}

template <class Date, class Time>
unsigned long TimeToLongFrom(const Date* date, const Time* time) {
    if (!date || !time) return 0;
    media::LOCAL_DATE d = {date->year, date->month, date->day};
    media::LOCAL_TIME t = {time->hour, time->minute, time->second};
    return media::TimeToLong(d, t);
}

}  // namespace kit
