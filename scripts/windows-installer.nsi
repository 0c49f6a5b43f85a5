; The Windows installer: OrvexProxy into Program Files\OrvexProxy, where only administrators write,
; with sing-box.exe beside the client, a Start-menu entry and an uninstaller listed among the
; installed apps. Built by scripts/windows-build (makensis -DSOURCE=<folder> -DVERSION=<x.y.z>
; -DOUTFILE=<setup.exe>). Both the installer and the uninstaller take /S for a silent run.
; "Start at login" (off unless chosen on the components page, or /STARTATLOGIN on the command line)
; has the installed client make its scheduled task; the uninstaller has the client remove it.
; A 64-bit installer for a 64-bit client: it sees the 64-bit Program Files and registry as they are.
Target amd64-unicode
!ifndef SOURCE
  !error "SOURCE must name the folder that scripts/windows-build lays out"
!endif
!ifndef VERSION
  !define VERSION "0.0.0"
!endif
!ifndef OUTFILE
  !define OUTFILE "OrvexProxy-setup.exe"
!endif
!include "FileFunc.nsh"
!include "Sections.nsh"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvexProxy"

Name "OrvexProxy"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\OrvexProxy"
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "OrvexProxy"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "OrvexProxy installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "OrvexProxy"

Page components
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "OrvexProxy" SectionClient
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\OrvexProxy.lnk" "$INSTDIR\OrvexProxy.exe" "" "$INSTDIR\OrvexProxy.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "OrvexProxy"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "OrvexProxy"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\OrvexProxy.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The client runs elevated: a scheduled task at logon with the highest privileges starts it in the
; tray without asking for consent at every sign-in. The client makes it, so that the client's own
; switch in its settings and the uninstaller see the same task.
Section /o "Start at login" SectionStartAtLogin
  ExecWait '"$INSTDIR\OrvexProxy.exe" --start-at-login on' $0
  DetailPrint "OrvexProxy --start-at-login on: exit code $0"
SectionEnd

; After the sections: it names one of them.
Function .onInit
  SetShellVarContext all
  SetRegView 64
  ; The folder is fixed: one that others may write (a /D= of the user's profile) would let
  ; unelevated programs change what runs as administrator.
  StrCpy $INSTDIR "$PROGRAMFILES64\OrvexProxy"
  ; A silent install has no components page: the choice comes on the command line.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/STARTATLOGIN" $1
  IfErrors +2 0
  SectionSetFlags ${SectionStartAtLogin} ${SF_SELECTED}
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ; A block the client left would keep the machine offline with no client to lift it: the client
  ; lifts it and removes its filtering-platform provider and sublayer before its files go.
  ExecWait '"$INSTDIR\OrvexProxy.exe" --disable-kill-switch --force' $0
  DetailPrint "OrvexProxy --disable-kill-switch: exit code $0"
  ; The task would start a client that is gone at every sign-in. (None made: nothing to remove.)
  ExecWait '"$INSTDIR\OrvexProxy.exe" --start-at-login off' $0
  DetailPrint "OrvexProxy --start-at-login off: exit code $0"
  Delete "$SMPROGRAMS\OrvexProxy.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Only the fixed folder the installer made, never one a variable could point elsewhere.
  StrCmp "$INSTDIR" "$PROGRAMFILES64\OrvexProxy" 0 +2
  RMDir /r "$INSTDIR"
SectionEnd
