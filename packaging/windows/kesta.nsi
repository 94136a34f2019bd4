; The Windows installer of kesta, built by scripts/windows-build.sh with Debian's
; makensis:
;   makensis -DVERSION=1.0.0.1 -DSOURCE=<portable folder> -DFILES=<files.nsh>
;            -DUNFILES=<unfiles.nsh> -DOUTFILE=<setup.exe> kesta.nsi
; The portable folder is the installed set as it is; files.nsh and unfiles.nsh
; list its files one by one, so that the uninstaller removes exactly what was
; installed and nothing else (never a folder the user chose with files of
; their own in it).
;
; Per-machine (Program Files, for every account; needs an administrator) or per-user
; (the user's own programs folder); /AllUsers or /CurrentUser on the command line,
; /S for a silent install. Nothing is downloaded while installing.

Unicode true
; A 64-bit installer: the programs are 64-bit, and so is the registry view it writes.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APPNAME "kesta"
!define PUBLISHER "kesta"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kesta"
!define PROFILE_CLASS "kesta.profile"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "kesta"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "Software\kesta"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "Software\kesta"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh

!define MUI_ICON "${SOURCE}\kesta.ico"
!define MUI_UNICON "${SOURCE}\kesta.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kesta.exe"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductName" "kesta"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileDescription" "Installation de kesta"
VIAddVersionKey /LANG=${LANG_FRENCH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_FRENCH} "LegalCopyright" "kesta"

Function .onInit
  !insertmacro MULTIUSER_INIT
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "kesta" SecMain
  SectionIn RO
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Start menu: the program, for this user or for every account (MultiUser has
  ; set the shell's context to match).
  CreateShortCut "$SMPROGRAMS\kesta.lnk" "$INSTDIR\kesta.exe" "" "$INSTDIR\kesta.exe" 0

  ; .kesta profiles open in kesta.
  WriteRegStr SHCTX "Software\Classes\.kesta" "" "${PROFILE_CLASS}"
  WriteRegStr SHCTX "Software\Classes\${PROFILE_CLASS}" "" "Profil kesta"
  WriteRegStr SHCTX "Software\Classes\${PROFILE_CLASS}\DefaultIcon" "" "$INSTDIR\kesta.exe,0"
  WriteRegStr SHCTX "Software\Classes\${PROFILE_CLASS}\shell\open\command" "" '"$INSTDIR\kesta.exe" "%1"'

  ; Add/Remove Programs.
  WriteRegStr SHCTX "Software\kesta" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "Software\kesta" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "kesta"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kesta.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\kesta.lnk"
  ; The association only if it is still kesta's.
  ReadRegStr $0 SHCTX "Software\Classes\.kesta" ""
  StrCmp $0 "${PROFILE_CLASS}" 0 +2
  DeleteRegKey SHCTX "Software\Classes\.kesta"
  DeleteRegKey SHCTX "Software\Classes\${PROFILE_CLASS}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "Software\kesta"

  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only once empty: a folder with the user's own files in it stays.
  RMDir "$INSTDIR"
SectionEnd
