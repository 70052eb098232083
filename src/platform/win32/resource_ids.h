#pragma once
// Resource ids shared by the resource script and the code; plain macros, as
// the resource compiler reads them too.

#define IDS_DESCRIPTION 1
#define IDI_SAVER 104
#define IDB_DIALOG_LOGO 110
#define IDC_LINK_HAND 111

#define IDD_CONFIGURE 2003
#define IDC_LINK 1021
#define IDC_LOGO_PICTURE 1022
#define IDC_SHOW_LOGO 1023
#define IDC_DEFAULT_SETTINGS 1024
#define IDC_BACKGROUND_GROUP 1025
#define IDC_SHOW_BACKGROUND 1026
#define IDC_CROSS_FADE 1027
#define IDC_FIT_BACKGROUND 1028
#define IDC_INTERVAL_SHORT 1029
#define IDC_INTERVAL_LONG 1030
#define IDC_INTERVAL_LABEL 1031
#define IDC_NOTICE 1032
#define IDC_CHARACTER_TYPE 1005
#define IDC_SPEED_READOUT 1004
#define IDC_SPEED 1003
#define IDC_INTERVAL 1006
#define IDC_WHITE 1016
