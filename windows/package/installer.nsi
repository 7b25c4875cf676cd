; The installer of the console for Windows, built by makensis with
;   -DDEPLOY=<laid-out folder> -DOUTFILE=<setup.exe> -DVERSION=<file version>
;   -DUNINSTALL_LIST=<the uninstaller's Delete lines for exactly those files>
; It installs into Program Files with a Start-menu entry. The uninstaller
; removes the files it installed and nothing else: the site settings, the
; console's own settings and logs, and the POS application's registry values
; stay.
; A 64-bit installer, like the console it installs (and one that runs where
; only 64-bit programs can, as under Debian's wine64).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

Name "TallyraAuth"
Caption "TallyraAuth ${VERSION} 설치"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\TallyraAuth"
ShowInstDetails show
ShowUninstDetails show
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Korean.nlf"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1042 "ProductName" "TallyraAuth"
VIAddVersionKey /LANG=1042 "FileDescription" "TallyraAuth 설치"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TallyraAuth"

Function .onInit
  SetRegView 64
FunctionEnd

Section "TallyraAuth"
  SetOutPath "$INSTDIR"
  File /r "${DEPLOY}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\TallyraAuth"
  CreateShortcut "$SMPROGRAMS\TallyraAuth\TallyraAuth.lnk" "$INSTDIR\TallyraAuth.exe"
  CreateShortcut "$SMPROGRAMS\TallyraAuth\TallyraAuth 제거.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TallyraAuth"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
!include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when nothing else is left (TallyraAuth.site and the logs keep it).
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\TallyraAuth\TallyraAuth.lnk"
  Delete "$SMPROGRAMS\TallyraAuth\TallyraAuth 제거.lnk"
  RMDir "$SMPROGRAMS\TallyraAuth"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
