// Services that tests asked to fail (see plat_fail).
#pragma once
bool plat_failing(unsigned service);
