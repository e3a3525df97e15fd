# The Pentium's instruction set, as a list of what objdump names in Intel syntax: the 8086 to
# 486 integer instructions, the Pentium's own (cpuid, rdtsc, cmpxchg8b, the model-specific
# registers) and the 387's floating point. The board is an AGP card, which Super Socket 7
# machines took too, and neither their K6-2 nor the Pentium with MMX has anything of the P6
# (cmov, fcmov, fcomi, the long 0f 1f nop) or later (SSE, popcnt, rdtscp ...): an instruction
# missing here is refused, whatever extension it comes from.
set(PENTIUM_MNEMONICS
  # integer
  aaa aad aam aas adc add and arpl bound bsf bsr bswap bt btc btr bts call cbw cdq clc cld cli
  clts cmc cmp cmps cmpsb cmpsd cmpsw cmpxchg cmpxchg8b cpuid cwd cwde daa das dec div enter hlt
  idiv imul in inc ins insb insd insw int int3 into invd invlpg iret iretd iretw
  ja jae jb jbe jc jcxz je jecxz jg jge jl jle jmp jna jnae jnb jnbe jnc jne jng jnge jnl jnle
  jno jnp jns jnz jo jp jpe jpo js jz
  lahf lar lds lea leave les lfs lgdt lgs lidt lldt lmsw lods lodsb lodsd lodsw loop loope loopne
  loopnz loopz lsl lss ltr mov movs movsb movsd movsw movsx movzx mul neg nop not or out outs
  outsb outsd outsw pop popa popad popaw popf popfd popfw push pusha pushad pushaw pushf pushfd
  pushfw rcl rcr rdmsr rdtsc ret retf rol ror rsm sahf sal sar sbb scas scasb scasd scasw
  seta setae setb setbe setc sete setg setge setl setle setna setnae setnb setnbe setnc setne
  setng setnge setnl setnle setno setnp setns setnz seto setp setpe setpo sets setz
  sgdt shl shld shr shrd sidt sldt smsw stc std sti stos stosb stosd stosw str sub test ud2 verr
  verw wait wbinvd wrmsr xadd xchg xlat xlatb xor
  # the 387
  f2xm1 fabs fadd faddp fbld fbstp fchs fclex fcom fcomp fcompp fcos fdecstp fdiv fdivp fdivr
  fdivrp ffree fiadd ficom ficomp fidiv fidivr fild fimul fincstp finit fist fistp fisub fisubr
  fld fld1 fldcw fldenv fldl2e fldl2t fldlg2 fldln2 fldpi fldz fmul fmulp fnclex fninit fnop
  fnsave fnstcw fnstenv fnstsw fpatan fprem fprem1 fptan frndint frstor fsave fscale fsin
  fsincos fsqrt fst fstcw fstenv fstp fstsw fsub fsubp fsubr fsubrp ftst fucom fucomp fucompp
  fwait fxam fxch fxtract fyl2x fyl2xp1)
# Prefixes objdump prints as words of their own before the instruction.
set(PENTIUM_PREFIXES rep repz repe repnz repne lock data16 addr16 cs ds es ss fs gs)

# Every instruction of image's .text that the Pentium lacks, "ADDRESS: INSTRUCTION" each, into
# out. A plain nop (0x90) is the Pentium's; a nop with an operand is the P6's 0f 1f. Bytes that
# are no instruction on any processor ("(bad)": the linker's constructor list at the end of
# .text) are not code.
function(pentium_check objdump image out)
  execute_process(COMMAND ${objdump} -d -M intel -j .text ${image}
    RESULT_VARIABLE result OUTPUT_VARIABLE disassembly ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${objdump} -d -M intel ${image} failed (${result})\n${error}")
  endif()
  string(REPLACE "\n" ";" lines "${disassembly}")
  set(found "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^ *([0-9a-f]+):\t[0-9a-f ]+\t([^\t]+)$")
      continue()
    endif()
    set(address ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" instruction)
    if(instruction STREQUAL "(bad)")
      continue()
    endif()
    string(REGEX REPLACE " +" ";" words "${instruction}")
    set(mnemonic "")
    set(operands "")
    foreach(word IN LISTS words)
      if(mnemonic STREQUAL "" AND word IN_LIST PENTIUM_PREFIXES)
        continue()
      elseif(mnemonic STREQUAL "")
        set(mnemonic "${word}")
      else()
        string(APPEND operands "${word}")
      endif()
    endforeach()
    if(NOT mnemonic IN_LIST PENTIUM_MNEMONICS
       OR (mnemonic STREQUAL "nop" AND NOT operands STREQUAL "")
       OR operands MATCHES "(^|[^a-z])[xyz]?mm[0-9]")
      list(APPEND found "${address}: ${instruction}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()
