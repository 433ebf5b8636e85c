// Ids shared by the test scripts and the tests that read their resources.
#pragma once

#define STR_PLAIN 400
#define STR_ESCAPES 401
#define STR_DOUBLED 402
#define STR_PATH 403
#define STR_CP437 404
#define STR_BASE 1000
#define STR_EMPTY 405
#define STR_JOINED 406
#define STR_NUMBER 401 + 99
#define STR_INCLUDED 600
#define STR_BIG_COUNT 700

#define DLG_ALL 20
#define DLG_STARTUP 7500
#define DLG_LOGO 7501
#define DLG_BRACES 21
#define DLG_INCLUDED 22

#define PTR_SETUP 1000
#define ICO_PLAIN 1001
#define BMP_LOGO 7500
#define RT_PAYLOAD 3000
#define CHUNK_ID 600
#define BIG_ID 700
